"""The application at start, as a person meets it: with no tray on the screen it opens its
dashboard with the welcome card, and "Got it" puts the card away for good; the card then says
where Pellmark is, and once the dashboard is closed, starting Pellmark again brings it back; with
a tray it shows its status item, whose menu opens the dashboard."""

import os

from pellmark_e2e import Desktop, document, eventually, run_scenarios

WARN = document(level="Warn", headline="Memory is getting tight",
                reasons=["Only 28% of memory is free for new work"],
                ram_used_mb=13107, ram_total_mb=16384, pressure_free_pct=28, pressure_level=2)


def without_tray(args):
    with Desktop(app=args.app) as desk:
        desk.set_document(WARN)
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame")
        desk.wait_for(window, role="label", name="Memory is getting tight")
        got_it = desk.wait_for(window, role="push button", name="Got it")
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            desk.screenshot(os.path.join(args.out, "welcome.png"))
        desk.press(got_it)
        desk.wait_gone(window, role="push button", name="Got it")
        eventually(lambda: desk.settings().get("hasSeenWelcome") is True,
                   what="hasSeenWelcome written to the settings file")


def without_tray_it_says_where_it_is_and_starting_again_brings_it_back(args):
    with Desktop(app=args.app) as desk:
        desk.set_document(WARN)
        desk.start()
        window = desk.wait_for(name="Pellmark", role="frame", showing=True)
        # No tray to point at: the card says where Pellmark is instead.
        desk.wait_for(window, role="label", name="Pellmark is running in this window")
        body = desk.wait_for(window, role="label", contains="no system tray")
        assert "start Pellmark again" in body.name, body.name
        assert desk.find(window, role="label", contains="running in your system tray") is None
        desk.close_window("Pellmark")
        desk.wait_gone(name="Pellmark", role="frame")
        assert desk.app_process.poll() is None, "closing the dashboard ended the application"
        # Starting it again reaches the first copy, which shows its dashboard again.
        assert desk.start_again() == 0
        desk.wait_for(name="Pellmark", role="frame", showing=True)
        assert desk.app_process.poll() is None


def with_tray(args):
    with Desktop(app=args.app, tray=True, settings={"hasSeenWelcome": True}) as desk:
        desk.set_document(WARN)
        desk.start()
        eventually(lambda: "Memory is getting tight" in desk.tray_property("ToolTip"),
                   what="the status item's tooltip naming the headline")
        labels = [entry["label"] for entry in desk.tray_menu()]
        assert "Memory is getting tight" in labels, labels
        # Nothing opens by itself when a tray is there and the welcome was seen.
        assert desk.find(name="Pellmark", role="frame", showing=True) is None, desk.describe()
        desk.tray_menu_click("Open Dashboard…")
        desk.wait_for(name="Pellmark", role="frame", showing=True)


if __name__ == "__main__":
    run_scenarios(__doc__, without_tray,
                  without_tray_it_says_where_it_is_and_starting_again_brings_it_back, with_tray)
