"""Pictures of the dashboard's memory page, drawn by the real application under Xvfb:
  memory-page-warn.png   a rich Warn snapshot: meters with a trend arrow, the memory bar with the
                         compressor's hatch and swap's dots, the ruler, the consumer table with one
                         row unfolded on real helper processes, the free-up panel with all three
                         sections and the stall ledger section with incidents
  memory-page-ok.png     the same machine at Ok
  memory-page-error.png  the page while the engine fails
  close-confirmation.png the confirmation asked before closing a leftover browser
  memory-page-800x600.png, memory-page-1920x1080.png
                         the Warn page as it opens on a small and on a large screen
  memory-page-dark.png   the Warn page in a dark palette (PELLMARK_PALETTE=dark)
Usage: python3 scripts/dashboard_screenshots.py --app build/app/Tarnwick
           --helper build/tools/test-helper/pellmark-test-helper --out docs/screenshots"""

import json
import os
import subprocess
import sys
import tempfile
import time
import uuid

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "e2e"))
from pellmark_e2e import Desktop, document, eventually, main_args  # noqa: E402

REFERENCE = 978307200  # 2001-01-01 in Unix seconds: the ledger's dates count from there


def helpers(helper, count):
    folder = tempfile.mkdtemp(prefix="pellmark-shots-")
    ready = os.path.join(folder, "ready")
    env = dict(os.environ, PELLMARK_HELPER_READY=ready, PELLMARK_HELPER_DEPTH="1",
               PELLMARK_HELPER_FANOUT="3", PELLMARK_HELPER_ALLOC_MB="30",
               PELLMARK_HELPER_COMM="node")
    process = subprocess.Popen([helper, "server.js"], env=env)

    def members():
        try:
            with open(ready, encoding="utf-8") as f:
                return [int(line.split()[0]) for line in f if line.strip()]
        except FileNotFoundError:
            return []
    return process, eventually(lambda: len(members()) >= count and members(), what="helpers")



def ledger(now):
    def action(at, label, freed):
        return {"id": str(uuid.uuid4()).upper(), "at": at, "label": label, "source": "dashboard",
                "pids": [4100], "estimatedReclaimMB": int(freed), "measuredFreedMB": freed,
                "heldAtActionMB": 15800.0,
                "cause": {"trigger": "sheet_button", "alertResponse": 1001, "button": "Close",
                          "input": "mouse age 0.20s", "frontmostApp": "com.brenlow.tarnwick"}}
    t = now - REFERENCE
    incidents = []
    for hours, swap, label, freed, recovery in ((50, 71.0, "Close one-off browser profile bot-1", 1900.0, 95),
                                                (26, 64.0, "Quit Slack (6 processes)", 1130.0, 40),
                                                (3, 58.0, None, 0.0, 400)):
        start = t - hours * 3600
        actions = [action(start + 30, label, freed)] if label else []
        incidents.append({"id": str(uuid.uuid4()).upper(), "start": start,
                          "end": start + 30 + recovery, "peakLevel": "Warn", "peakSwapPct": swap,
                          "minimumPressureFreePct": 24.0, "actions": actions})
    return {"incidents": incidents, "actions": []}


def rich(level, pids):
    warn = level == "Warn"
    consumers = [
        {"name": "Google Chrome", "kind": "browser", "mb": 5324.0, "pids": [2001, 2002],
         "detail": "(38 tabs)"},
        {"name": "Chromium", "profile": "playwright_chromiumdev_profile-x1",
         "kind": "one_off_profile", "mb": 1946.0, "pids": [41210, 41211, 41212]},
        {"name": "node", "kind": "app", "mb": 1320.0, "pids": pids},
        {"name": "Slack", "kind": "app", "mb": 1130.0, "pids": [3101, 3102]},
        {"name": "claude", "kind": "agent_session", "mb": 620.0, "pids": [5101, 5102],
         "root_pid": 5101, "detail": "claude \u00b7 busy \u00b7 ~/src/pellmark"},
        {"name": "claude", "kind": "agent_session", "mb": 310.0, "pids": [5201],
         "root_pid": 5201, "detail": "claude \u00b7 idle \u00b7 ~/src/notes"},
        {"name": "Visual Studio Code", "kind": "app", "mb": 840.0, "pids": [6101, 6102, 6103]},
        {"name": "python3", "kind": "app", "mb": 410.0, "pids": [7101], "detail": "(train.py)"},
    ]
    actions = [
        {"label": "Close one-off browser profile playwright_chromiumdev_profile-x1 (3 processes, ~1.9 GB)",
         "pids": [41210, 41211, 41212], "reclaim_mb": 1946, "kind": "quit", "auto_safe": True},
        {"label": "Stop node server.js (4 processes)", "pids": pids, "reclaim_mb": 1320,
         "kind": "quit", "auto_safe": False},
        {"label": "Quit Slack (2 processes, ~1.1 GB)", "pids": [3101, 3102], "reclaim_mb": 1130,
         "kind": "quit", "auto_safe": False},
        {"label": "Close heavy tabs in Google Chrome (38 tabs)", "pids": [], "reclaim_mb": 0,
         "kind": "guide", "detail": "Shift+Esc opens Chrome's task manager. Sort by memory."},
    ] if warn else []
    return document(
        level=level,
        headline="Memory is getting tight: 3.2 GB can be given back" if warn else "Memory is fine",
        ram_used_mb=13900 if warn else 9800, ram_total_mb=16384,
        swap_used_mb=3300 if warn else 0, swap_total_mb=4096,
        pressure_free_pct=24 if warn else 58, pressure_level=2 if warn else 1,
        compressed_mb=2600 if warn else 300, consumers=consumers, actions=actions,
        load_1m=5.2 if warn else 1.1)


def screen_shot(args, pids, out, name, screen, env=None):
    """The rich Warn page as the dashboard opens on a screen of `screen` ("WxHxD"), drawn in a
    process of its own: the accessibility library binds to one bus per process."""
    sys.stdout.flush()
    child = os.fork()
    if child:
        _, status = os.waitpid(child, 0)
        if os.waitstatus_to_exitcode(status) != 0:
            raise SystemExit(f"could not draw {name}")
        return
    try:
        draw_on_screen(args, pids, out, name, screen, env)
    except BaseException:
        import traceback
        traceback.print_exc()
        os._exit(1)
    sys.stdout.flush()
    os._exit(0)


def draw_on_screen(args, pids, out, name, screen, env):
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}, screen=screen,
                 env=env) as desk:
        folder = os.path.join(desk.data, "Tarn Wick")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "ledger.json"), "w", encoding="utf-8") as f:
            json.dump(ledger(time.time()), f)
        desk.set_document(rich("Warn", pids))
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame", showing=True)
        desk.wait_for(window, role="label", contains="Memory is getting tight", timeout=30)
        time.sleep(1)
        # The whole screen, not trimmed: the picture shows where the window landed.
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=desk._x_env(), check=False)
        desk.screenshot(os.path.join(out, name))
        print("wrote", name)


def main():
    args = main_args(__doc__)
    out = os.path.abspath(args.out or "docs/screenshots")
    os.makedirs(out, exist_ok=True)
    process, pids = helpers(args.helper, 4)
    try:
        # Each in a process of its own, before this one binds to a bus of its own.
        screen_shot(args, pids, out, "memory-page-800x600.png", "800x600x24")
        screen_shot(args, pids, out, "memory-page-1920x1080.png", "1920x1080x24")
        screen_shot(args, pids, out, "memory-page-dark.png", "1280x800x24",
                    env={"PELLMARK_PALETTE": "dark"})
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            folder = os.path.join(desk.data, "Tarn Wick")
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "ledger.json"), "w", encoding="utf-8") as f:
                json.dump(ledger(time.time()), f)
            # A calmer minute first, so the meters have something to compare with.
            ok = rich("Ok", pids)
            desk.set_document(ok)
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            desk.wait_for(window, role="label", name="Memory is fine")
            time.sleep(1)
            desk.window_picture(os.path.join(out, "memory-page-ok.png"))
            time.sleep(20)  # four more samples in the history
            desk.set_document(rich("Warn", pids))
            desk.wait_for(window, role="label", contains="Memory is getting tight", timeout=30)
            row = desk.wait_for(window, role="list item", contains="Node.js tools", showing=True)
            desk.press(desk.wait_for(row, role="push button", contains="Show processes"))
            desk.wait_for(window, role="push button", name="Quit all 4", timeout=30)
            time.sleep(1)
            desk.window_picture(os.path.join(out, "memory-page-warn.png"))
            close = desk.wait_for(window, role="push button", contains="Close ", showing=True)
            desk.press(close)
            desk.wait_for(role="alert", showing=True)
            time.sleep(1)
            desk.window_picture(os.path.join(out, "close-confirmation.png"))
            desk.press(desk.wait_for(role="push button", name="Cancel", showing=True))
            desk.set_document("Error: the process table could not be read\n")
            desk.wait_for(window, role="label", name="The engine is not responding", showing=True,
                          timeout=30)
            time.sleep(1)
            desk.window_picture(os.path.join(out, "memory-page-error.png"))
    finally:
        process.kill()
        process.wait()


if __name__ == "__main__":
    main()
