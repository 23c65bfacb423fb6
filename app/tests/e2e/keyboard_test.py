"""The windows driven from the keyboard, as desktop users expect: the dashboard's shortcuts work on
every page, Return presses the focused button, a confirmation starts on its safe button, the
background page keeps the focused button across its rescans, Ctrl+F reaches its filter, Esc and
Ctrl+W close the dashboard, the settings window and the journal window, and Ctrl+Q quits as the
menu says. Keys are typed on the X screen (xdotool); what they did is read through the
accessibility tree."""

import os

from pellmark_e2e import Desktop, document, eventually, run_scenarios

UNIT = "sync-agent.service"


def show_block(restarts):
    return "\n".join([f"Id={UNIT}", "LoadState=loaded", "ActiveState=active", "SubState=running",
                      "MainPID=0", f"NRestarts={restarts}", "ExecMainCode=0", "ExecMainStatus=0",
                      "Result=success", "UnitFileState=enabled", "ControlGroup="]) + "\n"


def background_desktop(args):
    desk = Desktop(app=args.app, settings={"hasSeenWelcome": True})
    desk.__enter__()
    desk.set_document(document())
    units = os.path.join(desk.home, ".config", "systemd", "user")
    os.makedirs(units)
    with open(os.path.join(units, UNIT), "w") as f:
        f.write("[Service]\nExecStart=/usr/bin/sync-agent\nRestart=always\n")
    desk.record_tool("systemctl", answer=show_block(0))
    desk.record_tool("journalctl", answer="Dec 14 10:00:00 host sync-agent[1]: started\n")
    return desk


def open_background_page(desk):
    window = desk.wait_for(role="frame", name="Pellmark", showing=True)
    desk.press(desk.wait_for(window, role="page tab", name="Background"))
    desk.press(desk.wait_for(window, role="radio button", name="Loaded"))
    desk.wait_for(window, role="label", name=UNIT)
    return window


def rows_keep_focus_and_return_presses(args):
    desk = background_desktop(args)
    try:
        desk.start()
        window = open_background_page(desk)

        # The row's buttons are reached by Tab; one of them has the focus while the page
        # rescans and the row's figures change under it.
        reveal = desk.wait_for(window, role="push button", name=f"Reveal {UNIT}")
        desk.focus(reveal)
        scans = len([c for c in desk.tool_calls("systemctl") if "show" in c])
        desk.record_tool("systemctl", answer=show_block(3))
        eventually(lambda: len([c for c in desk.tool_calls("systemctl") if "show" in c]) > scans,
                   what="a rescan")
        desk.wait_for(window, role="label", name="Restarts: 3")
        assert desk.state(reveal, "focused"), "the focused button lost the focus in the rescan"
        assert desk.find(window, role="push button", name=f"Reveal {UNIT}") is not None

        # Return presses the focused button: "Stop" asks first, and the confirmation starts on
        # its safe button, which Return then answers.
        stop = desk.wait_for(window, role="push button", name=f"Stop {UNIT}")
        desk.focus(stop)
        desk.key("Return", window="^Pellmark$")
        sheet = desk.wait_for(role="alert", showing=True)
        cancel = desk.wait_for(sheet, role="push button", name="Cancel")
        eventually(lambda: desk.state(cancel, "focused") and desk.state(cancel, "is default"),
                   what="Cancel focused and the default button")
        before = len(desk.tool_calls("systemctl"))
        desk.key("Return")
        desk.wait_gone(role="alert")
        acted = [c for c in desk.tool_calls("systemctl")[before:] if "show" not in c]
        assert acted == [], acted
    finally:
        desk.__exit__(None, None, None)


def shortcuts_on_every_page_and_closing_keys(args):
    desk = background_desktop(args)
    try:
        desk.start()
        window = open_background_page(desk)

        # The journal window closes with Esc.
        desk.press(desk.wait_for(window, role="push button", name=f"Log of {UNIT}"))
        desk.wait_for(role="frame", name=f"Journal of {UNIT}", showing=True)
        desk.key("Escape", window=f"^Journal of {UNIT}$")
        desk.wait_gone(role="frame", name=f"Journal of {UNIT}")

        # Ctrl+, opens the settings from the background page, not only from the memory page;
        # Ctrl+W closes the settings window.
        desk.key("ctrl+comma", window="^Pellmark$")
        desk.wait_for(role="frame", name="Settings", showing=True)
        desk.key("ctrl+w", window="^Settings$")
        desk.wait_gone(role="frame", name="Settings")

        # Ctrl+F gives the list's filter the focus.
        search = desk.wait_for(window, role="text", name="Filter", showing=True)
        desk.key("ctrl+f", window="^Pellmark$")
        eventually(lambda: desk.state(search, "focused"), what="the filter focused")

        # Esc closes the dashboard.
        desk.key("Escape", window="^Pellmark$")
        eventually(lambda: desk.find(role="frame", name="Pellmark", showing=True) is None,
                   what="the dashboard closed")
    finally:
        desk.__exit__(None, None, None)


def control_q_quits(args):
    with Desktop(app=args.app, settings={"hasSeenWelcome": False}) as desk:
        desk.set_document(document())
        desk.start()
        window = desk.wait_for(role="frame", name="Pellmark", showing=True)
        # Ctrl+F on the memory page reaches its filter too.
        search = desk.wait_for(window, role="text", name="Filter", showing=True)
        desk.key("ctrl+f", window="^Pellmark$")
        eventually(lambda: desk.state(search, "focused"), what="the memory page's filter focused")
        desk.key("ctrl+q", window="^Pellmark$")
        eventually(lambda: desk.app_process.poll() is not None, what="the application quit")
        assert desk.app_process.returncode == 0, desk.app_process.returncode


if __name__ == "__main__":
    run_scenarios(__doc__, rows_keep_focus_and_return_presses,
                  shortcuts_on_every_page_and_closing_keys, control_q_quits)
