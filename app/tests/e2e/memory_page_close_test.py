"""The memory page as a person under memory pressure uses it: the free-up panel offers to close a
leftover automation browser that is really running (a tree of helper processes); its "Close"
button asks first, "Close" in the confirmation ends the processes, the action trace gains its
line, the stall ledger records the action and the panel says what happened."""

import json
import os
import signal
import subprocess
import tempfile

from pellmark_e2e import Desktop, document, eventually, run_scenarios


def start_helpers(helper, count):
    """`count` real helper trees (a process with one child each); returns (processes, pids)."""
    folder = tempfile.mkdtemp(prefix="pellmark-e2e-helpers-")
    ready = os.path.join(folder, "ready")
    processes = []
    for _ in range(count):
        env = dict(os.environ, PELLMARK_HELPER_READY=ready, PELLMARK_HELPER_DEPTH="1",
                   PELLMARK_HELPER_COMM="chrome")
        # A session of its own, so that a failed run ends the whole tree (the children hold the
        # test's output open, and the test runner waits for that).
        processes.append(subprocess.Popen([helper, "--user-data-dir=/tmp/bot-3"], env=env,
                                          start_new_session=True))

    def members():
        try:
            with open(ready, encoding="utf-8") as f:
                return [int(line.split()[0]) for line in f if line.strip()]
        except FileNotFoundError:
            return []
    pids = eventually(lambda: len(members()) >= 2 * count and members(),
                      what="the helpers ready")
    return processes, sorted(pids)


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8") as f:
            state = f.read().rsplit(")", 1)[1].split()[0]
        return state != "Z"
    except FileNotFoundError:
        return False


def close_a_leftover_browser(args):
    processes, pids = start_helpers(args.helper, 2)
    try:
        label = "Close one-off browser profile bot-3 (4 processes, ~600 MB)"
        doc = document(
            level="Warn", headline="Memory is getting tight", ram_used_mb=13107,
            pressure_free_pct=28, pressure_level=2, swap_used_mb=1024,
            consumers=[{"name": "Google Chrome", "profile": "bot-3", "kind": "one_off_profile",
                        "mb": 600.0, "pids": pids},
                       {"name": "Slack", "kind": "app", "mb": 900.0, "pids": [999999]}],
            actions=[{"label": label, "pids": pids, "reclaim_mb": 600, "kind": "quit",
                      "auto_safe": True}])
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(doc)
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            row = desk.wait_for(window, name="Google Chrome \u00b7 bot-3", showing=True,
                                role="filler")
            desk.wait_for(window, role="label", name="Memory is getting tight")
            close = desk.wait_for(row, role="push button", name="Close Google Chrome \u00b7 bot-3")
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "memory-page-close-row.png"))
            desk.press(close)

            sheet = desk.wait_for(role="alert", showing=True)
            desk.wait_for(sheet, role="label", name="Close bot-3?")
            if args.out:
                desk.screenshot(os.path.join(args.out, "close-confirmation.png"))
            desk.press(desk.wait_for(sheet, role="push button", name="Close"))

            eventually(lambda: not any(alive(pid) for pid in pids), timeout=10,
                       what="every helper process ended")

            def trace_line():
                with open(desk.trace_file, encoding="utf-8") as f:
                    for line in f:
                        entry = json.loads(line)
                        if entry.get("event") == "end" and entry.get("path") == "perform":
                            return entry
                return None
            entry = eventually(trace_line, what="the trace's end line")
            assert entry["source"] == "dashboard", entry
            assert entry["label"] == label, entry
            assert entry["force"] is False, entry
            assert sorted(entry["signaled"]) == pids, entry

            def ledger_action():
                with open(desk.ledger_file, encoding="utf-8") as f:
                    ledger = json.load(f)
                actions = list(ledger.get("actions", []))
                for incident in ledger.get("incidents", []):
                    actions += incident.get("actions", [])
                for action in actions:
                    if action.get("label") == label:
                        return action
                return None
            action = eventually(ledger_action, what="the ledger's action")
            assert action["source"] == "dashboard", action
            assert action["cause"]["trigger"] == "sheet_button", action
            assert action["cause"]["button"] == "Close", action

            desk.wait_for(window, role="label", contains="processes asked to quit")
    finally:
        for process in processes:
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()


if __name__ == "__main__":
    run_scenarios(__doc__, close_a_leftover_browser)
