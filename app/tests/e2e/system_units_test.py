"""The desktop's own units on the background page: the accessibility bus that screen readers need
(at-spi-dbus-bus.service, shipped by at-spi2-core) is listed, but its "Disable" is refused before
anything runs, and the row says why. systemctl and dpkg-query are stand-ins; the first records
every call, so the test sees that no disable was ever asked for."""

import os

from pellmark_e2e import Desktop, document, eventually, run_scenarios

UNIT = "at-spi-dbus-bus.service"
SHIPPED = "/usr/lib/systemd/user/" + UNIT

# dpkg-query as Debian's answers it: the unit file belongs to at-spi2-core (priority optional).
DPKG_QUERY = """#!/bin/sh
if [ "$1" = "-S" ]; then
    shift
    for path in "$@"; do
        case "$path" in
            */at-spi-dbus-bus.service) echo "at-spi2-core: $path" ;;
        esac
    done
    exit 0
fi
if [ "$1" = "-W" ]; then
    printf 'at-spi2-core\\toptional\\n'
    exit 0
fi
exit 1
"""


def disable_is_refused_for_the_accessibility_bus(args):
    # The unit as the distribution installs it, in the user manager's own folder (at-spi2-core is
    # installed wherever these tests run: the accessibility bus they use is its own).
    if not os.path.exists(SHIPPED):
        raise AssertionError(f"{SHIPPED} is not installed (at-spi2-core)")
    with Desktop(app=args.app, settings={"hasSeenWelcome": True},
                 tools={"dpkg-query": DPKG_QUERY}) as desk:
        desk.set_document(document())
        # Not loaded: the row offers "Disable".
        desk.record_tool("systemctl", answer="")
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame", showing=True)
        desk.press(desk.wait_for(window, role="page tab", name="Background"))
        desk.press(desk.wait_for(window, role="radio button", name="All"))
        desk.set_text(desk.wait_for(window, role="text", name="Filter"), "at-spi")
        label = desk.wait_for(window, role="label", name=UNIT)
        row = label.parent
        button = desk.wait_for(row, role="push button", name="Disable " + UNIT)
        eventually(lambda: "Part of the operating system" in (button.description or ""),
                   what="the Disable button saying why it is refused")
        assert not desk.is_enabled(button), "Disable is offered on the accessibility bus"
        assert button.description == "Part of the operating system, managed by systemd", \
            button.description
        # The row says whose it is.
        desk.wait_for(row, role="label", contains="at-spi2-core")
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            desk.screenshot(os.path.join(args.out, "system-unit-refused.png"))
        try:
            desk.press(button)
        except Exception:
            pass  # a disabled button may refuse the action outright
        desk.press(desk.wait_for(window, role="push button", contains="Scan now"))
        calls = desk.tool_calls("systemctl")
        assert calls, "the page never asked systemctl"
        assert not [c for c in calls if "disable" in c or "stop" in c], calls


if __name__ == "__main__":
    run_scenarios(__doc__, disable_is_refused_for_the_accessibility_bus)
