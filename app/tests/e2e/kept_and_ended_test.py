"""Two rows a person must be able to trust, with real processes: a browser profile kept in the
settings whose label has a folder part ("runs/<profile>") stops being a leftover and can no longer
be deleted (the application runs the real engine here, which labels and keeps it); and a process
that has ended but was not collected by its parent (a real zombie) is listed as ended, waiting for
its parent, with no End button and no "Quit all"."""

import os
import signal
import subprocess
import tempfile
import uuid

from pellmark_e2e import Desktop, document, eventually, run_scenarios


def ready_pids(path):
    try:
        with open(path, encoding="utf-8") as f:
            return [int(line.split()[0]) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def kept_profile_with_a_folder_part(args):
    assert args.engine, "--engine (the built engine) is needed"
    folder = tempfile.mkdtemp(prefix="pellmark-e2e-kept-")
    profile = "pellmark-kept-" + uuid.uuid4().hex[:8]
    label = "runs/" + profile
    ready = os.path.join(folder, "ready")
    # A browser-like tree: its short name is a browser's, its profile a folder under "runs" in a
    # temporary folder (what automation leaves behind).
    env = dict(os.environ, PELLMARK_HELPER_READY=ready, PELLMARK_HELPER_DEPTH="1",
               PELLMARK_HELPER_COMM="chrome", PELLMARK_HELPER_ALLOC_MB="64")
    process = subprocess.Popen(
        [args.helper, f"--user-data-dir={os.path.join(folder, 'runs', profile)}", "--headless"],
        env=env, start_new_session=True)
    try:
        eventually(lambda: len(ready_pids(ready)) >= 2, what="the helper tree ready")
        with Desktop(app=args.app, settings={"hasSeenWelcome": True},
                     env={"TARNWICK_ENGINE": args.engine}) as desk:
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True, timeout=60)
            # The machine runs much else: the filter finds the group among all of them.
            desk.set_text(desk.wait_for(window, role="text", name="Filter"), profile)
            row = desk.wait_for(window, role="list item", contains=label, timeout=60)
            assert row.description == "leftover automation browser", row.description
            delete = desk.wait_for(row, role="push button", contains=label)
            assert desk.is_enabled(delete), delete.name

            desk.press(desk.wait_for(window, role="push button", name="Settings"))
            settings = desk.wait_for(role="frame", name="Settings", showing=True)
            desk.press(desk.wait_for(settings, role="page tab", name="Protection"))
            toggle = desk.wait_for(settings, role="check box", name=label)
            desk.press(toggle)
            eventually(lambda: desk.settings().get("keptProfileNames") == [label],
                       what="the profile kept by its label")
            desk.close_window("Settings")

            def kept_row():
                node = desk.find(window, role="list item", contains=label)
                return node if node is not None and node.description == "agent browser, kept" \
                    else None
            row = eventually(kept_row, timeout=60, what="the row saying the profile is kept")
            trash = desk.wait_for(row, role="push button",
                                  name="Protected: kept profile in Settings")
            assert not desk.is_enabled(trash), "Delete is still enabled on a kept profile"
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "kept-profile-row.png"))
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def zombie_row(args):
    folder = tempfile.mkdtemp(prefix="pellmark-e2e-zombie-")
    ready = os.path.join(folder, "ready")
    zombie_file = os.path.join(folder, "zombie")
    env = dict(os.environ, PELLMARK_HELPER_READY=ready, PELLMARK_HELPER_ZOMBIE=zombie_file,
               PELLMARK_HELPER_COMM="sync-worker")
    process = subprocess.Popen([args.helper], env=env, start_new_session=True)
    try:
        parent = eventually(lambda: ready_pids(ready) and ready_pids(ready)[0],
                            what="the helper ready")
        zombie = eventually(lambda: ready_pids(zombie_file) and ready_pids(zombie_file)[0],
                            what="the helper's zombie")
        with open(f"/proc/{zombie}/stat", encoding="utf-8") as f:
            assert f.read().rsplit(")", 1)[1].split()[0] == "Z", "the child is not a zombie"

        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(document(consumers=[
                {"name": "Sync Worker", "kind": "app", "mb": 300.0, "pids": [parent, zombie]}]))
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            row = desk.wait_for(window, role="list item", contains="Sync Worker, ")
            desk.press(desk.wait_for(row, role="push button",
                                     name="Show processes of Sync Worker"))
            lines = desk.wait_for(row, role="list", name="Processes of Sync Worker")
            ended = desk.wait_for(lines, role="list item", contains=f"(pid {zombie})")
            assert ended.name.endswith("Ended, waiting for its parent"), ended.name
            desk.wait_for(ended, role="label", name="Ended, waiting for its parent")
            assert not desk.find_all(ended, role="push button"), "an End button for a zombie"
            live = desk.wait_for(lines, role="list item", contains=f"(pid {parent})")
            desk.wait_for(live, role="push button", name=f"End sync-worker (pid {parent})")
            assert desk.find(row, role="push button", contains="Quit all") is None, \
                "the zombie counted in a Quit all"
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "zombie-row.png"))
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


if __name__ == "__main__":
    run_scenarios(__doc__, kept_profile_with_a_folder_part, zombie_row)
