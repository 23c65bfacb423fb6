"""The background page as a person uses it: open "Background", narrow the list with the filter,
press "Stop" on one of their own services, confirm "Stop and disable", and systemd is asked to
stop and disable that unit and nothing else. systemctl is a recording stand-in; the running
services are real helper processes."""

import os
import subprocess
import tempfile

from pellmark_e2e import Desktop, document, eventually, run_scenarios

UNITS = {
    "sync-agent.service": "[Unit]\nDescription=Sync\n[Service]\nExecStart=/usr/bin/sync-agent "
                          "--watch\nRestart=always\n[Install]\nWantedBy=default.target\n",
    "notes-indexer.service": "[Service]\nExecStart=/usr/bin/notes-indexer\nRestart=on-failure\n",
    "photo-backup.service": "[Service]\nExecStart=/usr/bin/photo-backup\n",
}


def show_block(unit, pid, restarts=0, exit_code=None):
    active = pid is not None
    lines = [f"Id={unit}", "LoadState=loaded",
             f"ActiveState={'active' if active else 'inactive'}",
             f"SubState={'running' if active else 'dead'}", f"MainPID={pid or 0}",
             f"NRestarts={restarts}",
             f"ExecMainCode={0 if exit_code is None else 1}",
             f"ExecMainStatus={exit_code or 0}",
             "Result=success" if not exit_code else "Result=exit-code",
             "UnitFileState=enabled",
             f"ControlGroup={'/user.slice/user-1000.slice/user@1000.service/app.slice/' + unit if active else ''}"]
    return "\n".join(lines) + "\n"


def start_helper(args, megabytes):
    """A helper holding `megabytes`, returned once it has allocated them and said so."""
    ready = tempfile.NamedTemporaryFile(prefix="pellmark-helper-", delete=False)
    ready.close()
    process = subprocess.Popen([args.helper], env={"PELLMARK_HELPER_ALLOC_MB": str(megabytes),
                                                   "PELLMARK_HELPER_READY": ready.name},
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        eventually(lambda: os.path.getsize(ready.name) > 0, what="the helper's ready line")
    finally:
        os.unlink(ready.name)
    return process


def stop_and_disable_a_user_unit(args):
    helpers = [start_helper(args, 180), start_helper(args, 60)]
    try:
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(document())
            units = os.path.join(desk.home, ".config", "systemd", "user")
            os.makedirs(units)
            for name, text in UNITS.items():
                with open(os.path.join(units, name), "w") as f:
                    f.write(text)
            answer = "\n".join([show_block("sync-agent.service", helpers[0].pid, restarts=2),
                                show_block("notes-indexer.service", helpers[1].pid),
                                show_block("photo-backup.service", None, exit_code=1)])
            desk.record_tool("systemctl", answer=answer)
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame")
            desk.press(desk.wait_for(window, role="page tab", name="Background"))
            desk.wait_for(window, role="label", name="sync-agent.service")
            desk.wait_for(window, role="label", name="notes-indexer.service")
            summary = desk.wait_for(window, role="label", contains="jobs running, holding")
            assert summary.name.startswith("2 of "), summary.name

            show_calls = [c for c in desk.tool_calls("systemctl") if "show" in c]
            assert show_calls and show_calls[0][:2] == ["--user", "show"], show_calls

            desk.set_text(desk.wait_for(window, role="text", name="Filter", showing=True), "sync")
            desk.wait_gone(window, role="label", name="notes-indexer.service")
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "background.png"))

            before = len(desk.tool_calls("systemctl"))
            desk.press(desk.wait_for(window, role="push button", name="Stop sync-agent.service"))
            desk.press(desk.wait_for(role="push button", name="Stop and disable"))
            eventually(lambda: desk.find(window, role="label", contains="Stopped sync-agent"),
                       what="the status line after the stop")
            acted = [c for c in desk.tool_calls("systemctl")[before:] if "show" not in c]
            assert acted == [["--user", "stop", "--", "sync-agent.service"],
                             ["--user", "disable", "--", "sync-agent.service"]], acted
    finally:
        for helper in helpers:
            helper.kill()
            helper.wait()


def all_filter_and_no_match(args):
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
        desk.set_document(document())
        units = os.path.join(desk.home, ".config", "systemd", "user")
        os.makedirs(units)
        with open(os.path.join(units, "photo-backup.service"), "w") as f:
            f.write(UNITS["photo-backup.service"])
        # No user manager to talk to: the page says so and still lists the unit file.
        desk.record_tool("systemctl", answer="", status=1)
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame")
        desk.press(desk.wait_for(window, role="page tab", name="Background"))
        desk.wait_for(window, role="label", contains="cannot be reached")
        desk.press(desk.wait_for(window, role="radio button", name="All"))
        desk.wait_for(window, role="label", name="photo-backup.service")
        desk.set_text(desk.wait_for(window, role="text", name="Filter", showing=True), "nothing like it")
        desk.wait_for(window, role="label", name="No all jobs match.")


if __name__ == "__main__":
    run_scenarios(__doc__, stop_and_disable_a_user_unit, all_filter_and_no_match)
