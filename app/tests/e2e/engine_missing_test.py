"""The application copied alone into a folder, as someone copying the program by hand does: with
no engine anywhere, a first run still opens the dashboard, on a page that says the engine was not
found and lists where it was looked for; once the real engine is copied beside the program,
"Try again" finds it there and the memory page appears."""

import os
import shutil

from pellmark_e2e import Desktop, run_scenarios


def the_engine_beside_the_program_is_found(args):
    with Desktop(app=args.app) as desk:
        base = desk.environment
        # Nothing names the engine: no TARNWICK_ENGINE, and the program's folder is not on PATH.
        desk.environment = lambda: {**{k: v for k, v in base().items()
                                       if k != "TARNWICK_ENGINE"}, "PATH": "/usr/bin:/bin"}
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame", showing=True)
        desk.wait_for(window, role="label", name="The engine was not found")
        assert desk.find(window, role="label", name="The engine is not responding") is None
        places = desk.wait_for(window, role="label", contains="It looked in these places")
        beside = os.path.join(desk.bin, "tarnwick")
        for expected in ("/usr/bin/tarnwick", "/bin/tarnwick", beside):
            assert expected in places.name.split("\n"), places.name
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            desk.screenshot(os.path.join(args.out, "engine-not-found.png"))

        engine = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(args.app))),
                              "engine", "tarnwick")
        shutil.copy2(engine, beside)
        desk.press(desk.wait_for(window, role="push button", name="Try again"))
        desk.wait_for(window, role="label", name="Free up memory", showing=True)
        desk.wait_gone(window, role="label", name="The engine was not found")


if __name__ == "__main__":
    run_scenarios(__doc__, the_engine_beside_the_program_is_found)
