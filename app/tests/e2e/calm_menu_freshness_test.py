"""Calm and unwatched, the tray application asks the real engine for the system's figures alone
and for the full inventory at most once a minute; when the tray menu opens after a calm minute, a
full run starts at once and the menu shows what it found: a process started just before the
opening appears among the menu's consumers, from a run that started after the opening."""

import os
import random
import subprocess
import time

from pellmark_e2e import E2EError, Desktop, eventually, run_scenarios

CALM_SECONDS = 65
HELPER_MB = 1200


def engine_runs(calls_file):
    """(start time, is it system-only) of every engine run so far."""
    runs = []
    try:
        with open(calls_file, encoding="utf-8") as f:
            for line in f:
                at, _, args = line.strip().partition(" ")
                runs.append((float(at), "--system-only" in args.split()))
    except FileNotFoundError:
        pass
    return runs


def labels(desk):
    return [entry["label"] for entry in desk.tray_menu() if entry["label"]]


def menu_after_a_calm_minute(args):
    engine = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(args.app)), "..",
                                           "engine", "tarnwick"))
    if not os.access(engine, os.X_OK):
        raise E2EError(f"no engine at {engine}")
    with Desktop(app=args.app, tray=True, settings={"hasSeenWelcome": True}) as desk:
        # The real engine behind a wrapper that notes when each run starts and how.
        calls = os.path.join(desk.root, "engine-calls")
        wrapper = os.path.join(desk.bin, "tarnwick-logged")
        with open(wrapper, "w") as f:
            f.write("#!/bin/sh\n"
                    f"printf '%s %s\\n' \"$(date +%s.%N)\" \"$*\" >> '{calls}'\n"
                    f"exec '{engine}' \"$@\"\n")
        os.chmod(wrapper, 0o755)
        desk.extra_env["TARNWICK_ENGINE"] = wrapper
        desk.start()
        eventually(lambda: engine_runs(calls) and any(
            level in desk.tray_property("ToolTip") for level in ("Ok:", "Warn:", "Critical:")),
            what="the first refresh's level in the tooltip")

        # A calm minute with nothing open: the tooltip (read without opening the menu) keeps
        # its level, and the runs are system-only but for one full run a minute.
        start = time.time()
        levels = set()
        while time.time() - start < CALM_SECONDS:
            tooltip = desk.tray_property("ToolTip")
            levels.update(level for level in ("Ok:", "Warn:", "Critical:") if level in tooltip)
            time.sleep(1)
        calm = [run for run in engine_runs(calls) if run[0] >= start]
        print(f"calm minute: {len(calm)} runs, {sum(1 for r in calm if not r[1])} full, "
              f"levels {sorted(levels)}", flush=True)
        if levels == {"Ok:"}:
            full_starts = [at for at, light in engine_runs(calls) if not light]
            assert sum(1 for r in calm if r[1]) >= 8, calm
            for earlier, later in zip(full_starts, full_starts[1:]):
                assert later - earlier >= 59, f"full runs {later - earlier:.1f} s apart"
        else:
            print("the machine was not calm (level above Ok): every run was full", flush=True)

        # A process started just before the menu opens, big enough to be among the consumers the
        # menu lists.
        name = "pmfresh%06d" % random.randrange(10 ** 6)
        ready = os.path.join(desk.root, "helper-ready")
        helper = subprocess.Popen(
            [name], executable=args.helper, stdin=subprocess.DEVNULL,
            env={"PATH": "/usr/bin:/bin", "PELLMARK_HELPER_ALLOC_MB": str(HELPER_MB),
                 "PELLMARK_HELPER_COMM": name, "PELLMARK_HELPER_READY": ready})
        try:
            eventually(lambda: os.path.exists(ready), what="the helper's memory in place")
            opened = time.time()
            before_open = desk.tray_menu()  # AboutToShow, as the panel sends it on a click
            if levels == {"Ok:"}:
                # Calm: no full run since the helper started, so the menu cannot list it yet.
                assert not any(name in (e["label"] or "") for e in before_open), \
                    "the helper was already listed before the menu opened"
            line = eventually(
                lambda: next((l for l in labels(desk) if l.startswith("\u00b7 " + name + ":")),
                             None),
                timeout=30, what="the helper among the menu's consumers")
            print("menu line:", line, flush=True)
            after = [at for at, light in engine_runs(calls) if not light and at >= opened]
            assert after, "no full engine run started after the menu opened"
            assert after[0] - opened < 2, f"the full run started {after[0] - opened:.1f} s late"
            desk.tray_menu_closed()
        finally:
            helper.kill()
            helper.wait()


if __name__ == "__main__":
    run_scenarios(__doc__, menu_after_a_calm_minute)
