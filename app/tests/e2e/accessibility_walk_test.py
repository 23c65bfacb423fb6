"""Every window and menu as a screen reader meets it: the whole accessibility tree of the
dashboard's three pages, the ☰ menu, a confirmation, the settings window and a job's journal
window is walked, and the test fails on a focusable object without a name, a name made of glyphs
(or led by one, like "✓ Launch at Login"), or a page picker that says it is a check box. Roles say
what things are: the windows are frames, the page picker is a list of page tabs, Running / Loaded
/ All are radio buttons of which one is checked, Launch at Login is a checked menu item, and
repeated buttons carry their row's name."""

import os
import unicodedata

from pellmark_e2e import Desktop, E2EError, eventually, run_scenarios, tight_memory_document

PAGES = ("Memory", "Background", "History")

WARN = tight_memory_document()

UNIT = "sync-agent.service"
SHOW = "\n".join([f"Id={UNIT}", "LoadState=loaded", "ActiveState=inactive", "SubState=dead",
                  "MainPID=0", "NRestarts=0", "ExecMainCode=0", "ExecMainStatus=0",
                  "Result=success", "UnitFileState=enabled", "ControlGroup="]) + "\n"


def is_glyph(character):
    return unicodedata.category(character) in ("So", "Sm", "Co")


def problems(desk, root, where):
    """What a screen reader's user would stumble on below `root`, one line each."""
    found = []
    for node in [root] + desk.find_all(root):
        try:
            role = node.getRoleName()
            name = (node.name or "").strip()
            showing = desk.state(node, "showing")
            focusable = desk.state(node, "focusable")
        except Exception:
            continue  # gone while walking
        if not showing:
            continue
        what = f"{where}: [{role}] {name!r}"
        if focusable and not name and role not in ("frame", "page tab list"):
            found.append(f"{what}: focusable without a name")
        if name and not any(c.isalnum() for c in name):
            found.append(f"{what}: a name of glyphs only")
        elif name and is_glyph(name[0]):
            found.append(f"{what}: a name led by a glyph")
        if role == "check box" and name in PAGES:
            found.append(f"{what}: a page picker that says it is a check box")
    return found


def walk(desk, root, where, report):
    report.extend(problems(desk, root, where))


def check(report, desk):
    if report:
        raise E2EError("accessibility problems:\n  " + "\n  ".join(report) + "\n\n" +
                       desk.describe(limit=600))


def pick_page(desk, window, name):
    tab = desk.wait_for(window, role="page tab", name=name)
    desk.press(tab)
    eventually(lambda: desk.state(tab, "selected"), what=f"the {name} tab selected")


def every_window_and_menu(args):
    # A first run: the welcome card shows too, and launch at login is switched on.
    with Desktop(app=args.app) as desk:
        desk.set_document(WARN)
        desk.record_tool("systemctl", answer=SHOW)
        desk.record_tool("journalctl", answer="Dec 14 10:00:00 host sync-agent[1]: started\n")
        units = os.path.join(desk.home, ".config", "systemd", "user")
        os.makedirs(units)
        with open(os.path.join(units, UNIT), "w") as f:
            f.write("[Service]\nExecStart=/usr/bin/sync-agent\n")
        desk.start()
        report = []

        # The dashboard is a frame; its page picker a list of page tabs.
        window = desk.wait_for(role="frame", name="Pellmark", showing=True)
        picker = desk.wait_for(window, role="page tab list")
        tabs = [desk.find(picker, role="page tab", name=name) for name in PAGES]
        assert all(tabs), desk.describe(picker)
        assert desk.state(tabs[0], "selected"), "the Memory tab is not the selected one"
        desk.wait_for(window, role="label", name="Memory is getting tight")
        # What holds memory is a list, one item per group.
        groups = desk.wait_for(window, role="list", name="What holds memory")
        desk.wait_for(groups, role="list item", contains="Slack")
        # Repeated buttons say which row they act on.
        desk.wait_for(window, role="push button", name="Locate Google Chrome")
        walk(desk, window, "memory page", report)

        # The confirmation.
        row = desk.wait_for(window, role="filler", name="Google Chrome \u00b7 bot-3")
        desk.press(desk.wait_for(row, role="push button", contains="Close"))
        sheet = desk.wait_for(role="alert", showing=True)
        walk(desk, sheet, "confirmation", report)
        desk.press(desk.wait_for(sheet, role="push button", name="Cancel"))
        desk.wait_gone(role="alert")

        # The ☰ menu is in the tree while it is open, its check item a check menu item.
        desk.press(desk.wait_for(window, role="push button", name="Pellmark menu"))
        menu = desk.wait_for(window, role="popup menu", showing=True)
        # A first run switched launch at login on: the item says so by its state, not a glyph.
        launch = desk.wait_for(menu, role="menu item", name="Launch at Login")
        assert desk.is_checked(launch), "Launch at Login is not checked"
        walk(desk, menu, "menu", report)
        desk.press(desk.wait_for(menu, role="menu item", name="Settings\u2026"))

        settings = desk.wait_for(role="frame", name="Settings", showing=True)
        for tab in ("General", "Protection", "Automation", "Activity"):
            desk.press(desk.wait_for(settings, role="page tab", name=tab))
            eventually(lambda: desk.wait_for(settings, role="page tab list").name == tab,
                       what=f"the {tab} tab shown")
            walk(desk, settings, f"settings {tab}", report)

        # The background page: Running / Loaded / All are exclusive radio buttons.
        pick_page(desk, window, "Background")
        radios = {name: desk.wait_for(window, role="radio button", name=name)
                  for name in ("Running", "Loaded", "All")}
        assert desk.is_checked(radios["Running"]), "Running is not the checked filter"
        desk.press(radios["All"])
        eventually(lambda: desk.is_checked(radios["All"]) and
                   not desk.is_checked(radios["Running"]), what="All checked, Running not")
        desk.wait_for(window, role="push button", name=f"Disable {UNIT}")
        walk(desk, window, "background page", report)

        # The journal window.
        desk.press(desk.wait_for(window, role="push button", name=f"Log of {UNIT}"))
        journal = desk.wait_for(role="frame", name=f"Journal of {UNIT}", showing=True)
        walk(desk, journal, "journal window", report)

        pick_page(desk, window, "History")
        walk(desk, window, "history page", report)
        check(report, desk)


if __name__ == "__main__":
    run_scenarios(__doc__, every_window_and_menu)
