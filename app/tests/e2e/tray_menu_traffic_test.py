"""The tray menu as a panel hears it: while nobody opens the menu, refreshes whose figures change
send no menu signal at all (each one would wake the panel); opening it fills in the newest
figures at once, and a refresh that changes nothing sends nothing either. The figure lines are
enabled entries (a panel greys out disabled ones), and choosing one opens the dashboard."""

from pellmark_e2e import Desktop, document, eventually, run_scenarios


def warn(free):
    return document(level="Warn", headline="Memory is getting tight",
                    reasons=[f"Only {free}% of memory is free for new work"],
                    ram_used_mb=11300, ram_total_mb=16384, pressure_free_pct=free,
                    pressure_level=2)


def refreshed_to(desk, free):
    """Serves a snapshot with `free` % and waits until the application has taken it (its tray
    tooltip shows the new figure), without opening the menu."""
    desk.set_document(warn(free))
    eventually(lambda: f"{100 - free}%" in desk.tray_property("ToolTip"), timeout=30,
               what=f"the refresh to {100 - free}% in the tooltip")


def a_closed_menu_is_quiet_and_an_opened_one_fresh(args):
    with Desktop(app=args.app, tray=True, settings={"hasSeenWelcome": True}) as desk:
        desk.set_document(warn(31))
        desk.start()
        eventually(lambda: "69%" in desk.tray_property("ToolTip"), what="the first snapshot")
        signals = desk.tray_menu_signals()

        for free in (30, 29, 28):
            refreshed_to(desk, free)
        assert signals.counts() == {}, f"menu signals while closed: {signals.counts()}"

        # Opened, the menu shows the newest figures (and says so to the panel).
        entries = desk.tray_menu()
        labels = [entry["label"] for entry in entries]
        assert "• Only 28% of memory is free for new work" in labels, labels
        assert "• Only 31% of memory is free for new work" not in labels, labels
        opened = signals.counts()
        assert opened.get("ItemsPropertiesUpdated", 0) >= 1, opened

        # A refresh that changes nothing sends nothing, open or closed: the figures are those of
        # the last snapshot already, and the menu is opened again.
        desk.set_document(document(level="Ok", headline="Memory is fine", pressure_free_pct=60))
        eventually(lambda: "40%" in desk.tray_property("ToolTip"), timeout=30,
                   what="the calm snapshot")
        desk.tray_menu()
        before = signals.counts()
        desk.tray_menu()
        assert signals.counts() == before, (before, signals.counts())

        # The figure lines: enabled, readable entries that open the dashboard.
        entries = {entry["label"]: entry for entry in desk.tray_menu() if entry["label"]}
        figures = [label for label in entries if label.startswith("RAM ")]
        assert figures, list(entries)
        for label in ["Memory is fine"] + figures:
            assert entries[label]["enabled"] is True, entries[label]
        desk.tray_menu_click(figures[0])
        desk.wait_for(name="Pellmark", role="frame", showing=True)


if __name__ == "__main__":
    run_scenarios(__doc__, a_closed_menu_is_quiet_and_an_opened_one_fresh)
