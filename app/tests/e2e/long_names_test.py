"""Names of 300 characters from outside (applications, profile folders, action labels, what the
ledger says was closed, service units) as a person meets them: every page keeps its width, each
long text gives up width in its own column, and every row's buttons (Locate, Delete, End, Close,
"Got it", Stop) stay inside the window, clear of the free-up panel, and can be pressed."""

import json
import os
import signal
import subprocess
import tempfile
import time

from pellmark_e2e import Desktop, document, eventually, run_scenarios

LONG_NAME = ("Extremely Verbose Application Name With Many Words " * 8)[:300]
LONG_FOLDER = "runs/" + "profile-" * 36 + "x" * 7  # 300 characters without a space
LONG_PATH = "/home/someone/" + "deep-folder/" * 23 + "x" * 10  # 300 characters, one word
assert len(LONG_NAME) == len(LONG_FOLDER) == len(LONG_PATH) == 300

SHORT = document(level="Warn", headline="Memory is getting tight", ram_used_mb=13107,
                 pressure_free_pct=28, pressure_level=2,
                 consumers=[{"name": "Slack", "kind": "app", "mb": 900.0, "pids": [999999]}])



def buttons(desk, root, word):
    """The push buttons under `root` named `word`, alone or followed by what they act on
    ("Locate Google Chrome", "Stop short.service")."""
    return [b for b in desk.find_all(root, role="push button")
            if b.name == word or b.name.startswith(word + " ")]

def long_document(pids):
    close = "Close one-off browser profile " + LONG_FOLDER + " (2 processes, ~600 MB)"
    return document(
        level="Warn", headline="Memory is getting tight", ram_used_mb=13107,
        pressure_free_pct=28, pressure_level=2,
        reasons=[LONG_NAME + " holds a lot of memory"],
        consumers=[{"name": LONG_NAME, "kind": "app", "mb": 900.0, "pids": pids},
                   {"name": "Google Chrome", "profile": LONG_FOLDER, "kind": "one_off_profile",
                    "mb": 600.0, "pids": [999998]}],
        actions=[{"label": close, "pids": [999998], "reclaim_mb": 600, "kind": "quit",
                  "auto_safe": True},
                 {"label": "Quit " + LONG_NAME, "pids": pids, "reclaim_mb": 900, "kind": "quit",
                  "auto_safe": False},
                 {"label": "Empty the cache at " + LONG_PATH, "pids": [], "reclaim_mb": 0,
                  "kind": "guide", "detail": "Delete " + LONG_PATH}])


def ledger_with_a_long_closed_label():
    now = time.time() - 978307200.0
    return {"incidents": [{
        "id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "start": now - 3600, "end": now - 3000,
        "peakLevel": "Critical", "peakSwapPct": 91.5, "minimumPressureFreePct": 9,
        "actions": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "at": now - 3500,
                     "label": "Close one-off browser profile " + LONG_PATH,
                     "source": "dashboard", "pids": [977], "estimatedReclaimMB": 640,
                     "measuredFreedMB": 512.5, "heldAtActionMB": 20000}]}]}


def start_helpers(helper, count):
    ready = tempfile.NamedTemporaryFile(prefix="pellmark-helper-", delete=False)
    ready.close()
    processes = [subprocess.Popen([helper], env={"PELLMARK_HELPER_READY": ready.name},
                                  start_new_session=True) for _ in range(count)]

    def pids():
        with open(ready.name, encoding="utf-8") as f:
            return [int(line.split()[0]) for line in f if line.strip()]
    eventually(lambda: len(pids()) >= count, what="the helpers ready")
    listed = sorted(pids())
    os.unlink(ready.name)
    return processes, listed


def inside(desk, node, left, right, what):
    x, _, width, _ = desk.extents(node)
    assert left <= x and x + width <= right, (
        f"{what} {node.name!r} at x={x}..{x + width} is not inside {left}..{right}")


def memory_page(args):
    processes, pids = start_helpers(args.helper, 2)
    try:
        with Desktop(app=args.app) as desk:
            os.makedirs(os.path.dirname(desk.ledger_file), exist_ok=True)
            with open(desk.ledger_file, "w", encoding="utf-8") as f:
                json.dump(ledger_with_a_long_closed_label(), f)
            desk.set_document(SHORT)
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            desk.wait_for(window, role="label", name="Slack")
            before = desk.extents(window)

            desk.set_document(long_document(pids))
            desk.wait_for(window, role="label", name=LONG_NAME)
            desk.wait_for(window, role="label", contains=LONG_PATH)
            after = desk.extents(window)
            assert after[2] == before[2], f"the window widened from {before} to {after}"
            left, right = after[0], after[0] + after[2]
            panel = desk.extents(desk.wait_for(window, role="label", name="Free up memory"))[0]

            row = desk.wait_for(window, role="list item", contains=LONG_NAME + ", ")
            desk.press(desk.wait_for(row, role="push button", contains="Show processes"))
            ends = eventually(lambda: len(buttons(desk, row, "End")) == 2 and
                              buttons(desk, row, "End"), what="an End button for each helper")
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "long-names-memory-page.png"))

            main_column = [desk.wait_for(window, role="push button", name="Got it")]
            main_column += buttons(desk, window, "Locate")
            main_column += buttons(desk, window, "Delete")
            main_column += ends
            assert len(main_column) >= 7, [n.name for n in main_column]
            for button in main_column:
                inside(desk, button, left, panel, "the main column's button")
            in_panel = buttons(desk, window, "Close")
            in_panel += buttons(desk, window, "Quit\u2026")
            assert len(in_panel) == 2, [n.name for n in in_panel]
            for button in in_panel:
                inside(desk, button, panel, right, "the free-up panel's button")

            # The buttons still work: "Got it" puts the card away.
            desk.press(main_column[0])
            desk.wait_gone(window, role="push button", name="Got it")
    finally:
        for process in processes:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def show_block(unit, pid):
    return "\n".join([f"Id={unit}", "LoadState=loaded", "ActiveState=active", "SubState=running",
                      f"MainPID={pid}", "NRestarts=0", "ExecMainCode=0", "ExecMainStatus=0",
                      "Result=success", "UnitFileState=enabled",
                      "ControlGroup=/user.slice/user-1000.slice/user@1000.service/app.slice/" +
                      unit]) + "\n"


def background_page(args):
    processes, pids = start_helpers(args.helper, 2)
    unit = ("sync-" * 49)[:240] + ".service"
    try:
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(SHORT)
            units = os.path.join(desk.home, ".config", "systemd", "user")
            os.makedirs(units)
            with open(os.path.join(units, unit), "w") as f:
                f.write(f"[Unit]\nDescription={LONG_NAME}\n[Service]\nExecStart={LONG_PATH} "
                        "--watch\n")
            with open(os.path.join(units, "short.service"), "w") as f:
                f.write("[Service]\nExecStart=/usr/bin/short\n")
            desk.record_tool("systemctl", answer=show_block(unit, pids[0]) +
                             show_block("short.service", pids[1]))
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            before = desk.extents(window)
            desk.press(desk.wait_for(window, role="page tab", name="Background"))
            desk.press(desk.wait_for(window, role="radio button", name="All"))
            desk.wait_for(window, role="label", name=unit)
            desk.wait_for(window, role="label", name="short.service")
            after = desk.extents(window)
            assert after[2] == before[2], f"the window widened from {before} to {after}"
            if args.out:
                desk.screenshot(os.path.join(args.out, "long-names-background-page.png"))
            row = desk.wait_for(window, role="label", name=unit)
            inside(desk, row, after[0], after[0] + after[2], "the unit's name")

            # Rows are read afresh as the page rescans, so the check is made on one reading.
            def buttons_inside():
                shown = [b for word in ("Stop", "Disable", "Enable")
                         for b in buttons(desk, window, word)]
                assert len(shown) >= 2, [n.name for n in shown]
                for button in shown:
                    inside(desk, button, after[0], after[0] + after[2], "the row's button")
                return True
            eventually(buttons_inside, what="every row's button inside the window")
            stop = eventually(lambda: buttons(desk, window, "Stop")[0], what="a Stop button")
            desk.press(stop)
            desk.wait_for(role="push button", name="Stop and disable")
    finally:
        for process in processes:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def settings_window(args):
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
        desk.set_document(long_document([999997]))
        desk.start()
        dashboard = desk.wait_for(name="Pellmark", role="frame", showing=True)
        desk.press(desk.wait_for(dashboard, role="push button", name="Settings"))
        window = desk.wait_for(role="frame", name="Settings", showing=True)
        screen_width = 1280
        x, _, width, _ = desk.extents(window)
        assert 0 <= x and x + width <= screen_width, (x, width)
        desk.press(desk.wait_for(window, role="page tab", name="Protection"))
        toggle = desk.wait_for(window, role="check box", name=LONG_FOLDER)
        if args.out:
            desk.screenshot(os.path.join(args.out, "long-names-settings.png"))
        assert desk.extents(window)[2] == width, "the settings window widened"
        inside(desk, toggle, x, x + width, "the profile's toggle")
        desk.press(toggle)
        eventually(lambda: desk.settings().get("keptProfileNames") == [LONG_FOLDER],
                   what="the long profile kept by its whole label")


if __name__ == "__main__":
    run_scenarios(__doc__, memory_page, background_page, settings_window)
