"""Pictures of the dashboard's History page, drawn by the real application under Xvfb on a
laptop's month written by the application's own writer (pellmark-history-fill):
  history-hour.png      the last hour: the browser climbing, a dev server's burst and its stall
  history-24-hours.png  the day: the afternoon build, its stall ended by closing a leftover
                        automation browser, a leak warning
  history-30-days.png   the month of working days
  history-highlight.png the day with the browser highlighted and the cursor on the build's peak
Usage: python3 scripts/history_screenshots.py --app build/app/Tarnwick --out docs/screenshots"""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "e2e"))
from pellmark_e2e import Desktop, main_args  # noqa: E402
from pellmark_history import open_history_page  # noqa: E402



def main():
    args = main_args(__doc__)
    out = args.out
    os.makedirs(out, exist_ok=True)
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
        window = open_history_page(desk, args.app)
        desk.wait_for(window, role="label", contains="Over the last hour", showing=True)
        desk.window_picture(os.path.join(out, "history-hour.png"), settle=0.8)
        desk.press(desk.wait_for(window, role="radio button", name="30 days"))
        desk.wait_for(window, role="label", contains="Over the last 30 days", showing=True)
        desk.window_picture(os.path.join(out, "history-30-days.png"), settle=0.8)
        desk.press(desk.wait_for(window, role="radio button", name="24 hours"))
        desk.wait_for(window, role="label", contains="Over the last 24 hours", showing=True)
        desk.window_picture(os.path.join(out, "history-24-hours.png"), settle=0.8)

        # The browser alone, and the cursor at the build's peak (four and a half hours ago),
        # pointed at as a person would.
        desk.press(desk.wait_for(window, role="check box", contains="Google Chrome,"))
        plot = desk.wait_for(window, name="Memory history")
        extents = plot.queryComponent().getExtents(0)  # screen coordinates
        left, width = extents.x + 54, extents.width - 68
        x = int(left + width * (1 - 4.6 / 24))
        y = extents.y + extents.height // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=desk._x_env(), check=False)
        time.sleep(0.8)
        desk.screenshot(os.path.join(out, "history-highlight.png"))
        subprocess.run(["convert", os.path.join(out, "history-highlight.png"), "-trim", "+repage",
                        os.path.join(out, "history-highlight.png")], check=True)
        print("wrote history-highlight.png")


if __name__ == "__main__":
    main()
