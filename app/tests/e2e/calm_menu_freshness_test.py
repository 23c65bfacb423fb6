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
PRESSURE_LINE = "[tarnwick] memory pressure rose: refreshing now"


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


def labels(desk, announce=True):
    return [entry["label"] for entry in desk.tray_menu(announce) if entry["label"]]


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
        # The log on standard error: a refresh that memory pressure on this busy machine brought
        # (a full one, rightly) shows there.
        desk.extra_env["TARNWICK_LOG_STDERR"] = "1"
        desk.start()
        eventually(lambda: engine_runs(calls) and any(
            level in desk.tray_property("ToolTip") for level in ("Ok:", "Warn:", "Critical:")),
            what="the first refresh's level in the tooltip")

        # A calm minute with nothing open: the tooltip (read without opening the menu) keeps
        # its level, and the runs are system-only but for one full run a minute.
        start = time.time()
        pressure_before = desk.app_log().count(PRESSURE_LINE)
        levels = set()
        while time.time() - start < CALM_SECONDS:
            tooltip = desk.tray_property("ToolTip")
            levels.update(level for level in ("Ok:", "Warn:", "Critical:") if level in tooltip)
            time.sleep(1)
        calm = [run for run in engine_runs(calls) if run[0] >= start]
        pressure = desk.app_log().count(PRESSURE_LINE) - pressure_before
        full = sum(1 for r in calm if not r[1])
        print(f"calm minute: {len(calm)} runs, {full} full, levels {sorted(levels)}, "
              f"{pressure} pressure refreshes", flush=True)
        quiet = levels == {"Ok:"} and pressure == 0
        if levels == {"Ok:"}:
            # One full run a minute, and one more for each rise of memory pressure.
            assert full <= 1 + pressure, calm
            assert sum(1 for r in calm if r[1]) >= 8 - 2 * pressure, calm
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
            if quiet and desk.app_log().count(PRESSURE_LINE) == pressure_before:
                # Calm: no full run since the helper started, so the menu cannot list it yet.
                assert not any(name in (e["label"] or "") for e in before_open), \
                    "the helper was already listed before the menu opened"
            # The menu stays open: it is read again as the host showing it does, without another
            # AboutToShow, so the fresh run must reach the open menu by itself.
            line = eventually(
                lambda: next((l for l in labels(desk, announce=False)
                              if l.startswith("\u00b7 " + name + ":")), None),
                timeout=30, what="the helper among the open menu's consumers")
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
