"""Pictures of what keyboard and screen-reader users meet, in the light palette and the dark one
(PELLMARK_COLOR_SCHEME=dark), drawn by the real application under Xvfb:
  readable-memory-<scheme>.png      the memory page: the red Close button, red, orange and green
                                    lines, captions, the page tabs with the focus on one
  readable-background-<scheme>.png  the background page: the selected filter, a focused row button
  readable-confirm-<scheme>.png     a confirmation, starting on its safe, default button
  readable-menu-<scheme>.png        the ☰ menu with its information lines readable
Usage: python3 scripts/readable_screenshots.py --app build/app/Tarnwick
           --helper build/tools/test-helper/pellmark-test-helper --out docs/screenshots"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "e2e"))
from pellmark_e2e import Desktop, main_args, tight_memory_document  # noqa: E402

UNIT = "sync-agent.service"
SHOW = "\n".join([f"Id={UNIT}", "LoadState=loaded", "ActiveState=active", "SubState=running",
                  "MainPID=0", "NRestarts=2", "ExecMainCode=1", "ExecMainStatus=1",
                  "Result=exit-code", "UnitFileState=enabled", "ControlGroup="]) + "\n"

WARN = tight_memory_document()



def pictures(args, scheme):
    env = {"PELLMARK_COLOR_SCHEME": scheme} if scheme == "dark" else {}
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}, env=env,
                 screen="1280x800x24") as desk:
        desk.set_document(WARN)
        desk.record_tool("systemctl", answer=SHOW)
        units = os.path.join(desk.home, ".config", "systemd", "user")
        os.makedirs(units)
        with open(os.path.join(units, UNIT), "w") as f:
            f.write("[Service]\nExecStart=/usr/bin/sync-agent --watch\nRestart=always\n")
        desk.start()
        window = desk.wait_for(role="frame", name="Pellmark", showing=True)
        desk.wait_for(window, role="label", name="Memory is getting tight")
        desk.focus(desk.wait_for(window, role="page tab", name="Memory"), window="^Pellmark$")
        desk.window_picture(os.path.join(args.out, f"readable-memory-{scheme}.png"))

        desk.press(desk.wait_for(window, contains="Close Google Chrome", role="push button"))
        sheet = desk.wait_for(role="alert", showing=True)
        desk.window_picture(os.path.join(args.out, f"readable-confirm-{scheme}.png"))
        desk.press(desk.wait_for(sheet, role="push button", name="Cancel"))
        desk.wait_gone(role="alert")

        desk.press(desk.wait_for(window, role="push button", name="Pellmark menu"))
        desk.wait_for(window, role="popup menu", showing=True)
        desk.window_picture(os.path.join(args.out, f"readable-menu-{scheme}.png"))
        desk.key("Escape")

        desk.press(desk.wait_for(window, role="page tab", name="Background"))
        desk.press(desk.wait_for(window, role="radio button", name="Loaded"))
        desk.focus(desk.wait_for(window, role="push button", name=f"Stop {UNIT}"), window="^Pellmark$")
        desk.window_picture(os.path.join(args.out, f"readable-background-{scheme}.png"))


def main():
    args = main_args(__doc__)
    os.makedirs(args.out, exist_ok=True)
    for scheme in ("light", "dark"):
        pid = os.fork()
        if pid == 0:  # the accessibility library binds to one bus per process
            try:
                pictures(args, scheme)
                os._exit(0)
            except BaseException:
                import traceback
                traceback.print_exc()
                os._exit(1)
        _, status = os.waitpid(pid, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            sys.exit(1)


if __name__ == "__main__":
    main()
