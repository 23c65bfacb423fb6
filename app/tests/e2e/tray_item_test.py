"""The status item as a tray host sees it: titled "Pellmark", its figure in the tooltip title
that hosts show, and one menu that is refilled on every refresh, so the host sees each new
snapshot's lines (and an engine failure's "n/a") through DBusMenu."""

from pellmark_e2e import Desktop, document, eventually, run_scenarios

WARN = document(level="Warn", headline="Memory is getting tight",
                reasons=["Only 31% of memory is free for new work"],
                ram_used_mb=11300, ram_total_mb=16384, pressure_free_pct=31, pressure_level=2)
CRITICAL = document(level="Critical", headline="Memory is nearly gone",
                    reasons=["Only 9% of memory is free for new work"],
                    ram_used_mb=14900, ram_total_mb=16384, pressure_free_pct=9,
                    pressure_level=4)


def labels(desk):
    return [entry["label"] for entry in desk.tray_menu() if entry["label"]]


def refilled_menu_title_and_figure(args):
    with Desktop(app=args.app, tray=True, settings={"hasSeenWelcome": True}) as desk:
        desk.set_document(WARN)
        desk.start()
        eventually(lambda: "Memory is getting tight" in labels(desk),
                   what="the first snapshot's headline in the tray menu")
        title = desk.tray_property("Title")
        assert "'Pellmark'" in title, title
        tooltip = eventually(lambda: (lambda t: t if "69%" in t else None)(
            desk.tray_property("ToolTip")), what="the figure in the tooltip title")
        assert "Warn: Memory is getting tight" in tooltip, tooltip

        # The next refreshes refill the same menu: the host sees the new lines, not the old.
        desk.set_document(CRITICAL)
        eventually(lambda: "Memory is nearly gone" in labels(desk), timeout=20,
                   what="the refilled menu's new headline")
        now = labels(desk)
        assert "Memory is getting tight" not in now, now
        assert "• Only 9% of memory is free for new work" in now, now
        assert now.count("Open Dashboard…") == 1, now
        eventually(lambda: "91%" in desk.tray_property("ToolTip"), what="the new figure")

        # A failed engine: "n/a" with the grey mark, and the failure menu.
        desk.set_document("not a snapshot document")
        eventually(lambda: "tarnwick engine not found" in labels(desk), timeout=20,
                   what="the failure menu")
        eventually(lambda: "n/a" in desk.tray_property("ToolTip"), what="n/a in the tooltip")

        # And back: still one menu, refilled again.
        desk.set_document(WARN)
        eventually(lambda: "Memory is getting tight" in labels(desk), timeout=20,
                   what="the menu after the engine recovered")
        assert "tarnwick engine not found" not in labels(desk), labels(desk)


if __name__ == "__main__":
    run_scenarios(__doc__, refilled_menu_title_and_figure)
