"""The settings window, as a person uses it from the tray menu: notifications and their
"Only when critical" switch, kept browser profiles typed by folder name, what the tray icon shows,
and launch at login, each checked against the settings file, the tray and the autostart entry."""

import os

from pellmark_e2e import Desktop, document, eventually

WARN = document(
    level="Warn", headline="Memory is getting tight", ram_used_mb=13107, ram_total_mb=16384,
    pressure_free_pct=28, pressure_level=2,
    consumers=[
        {"kind": "browser", "mb": 5324, "name": "Google Chrome", "pids": [2001]},
        {"kind": "one_off_profile", "mb": 1946, "name": "Chromium", "pids": [41210],
         "profile": "playwright_chromiumdev_profile-x1"},
    ])


def open_settings(desk):
    desk.tray_menu_click("Settings\u2026")
    return desk.wait_for(role="frame", name="Settings", showing=True)


def show_tab(desk, window, name):
    tab = desk.wait_for(window, role="page tab", name=name)
    desk.press(tab)
    # The tab list is named after the tab it shows.
    tabs = desk.wait_for(window, role="page tab list")
    eventually(lambda: tabs.name == name, what=f"the {name} tab shown")


def settings_window(args):
    # A first run: the welcome was not seen, so launch at login is switched on by itself.
    with Desktop(app=args.app, tray=True) as desk:
        desk.set_document(WARN)
        desk.start()
        eventually(lambda: os.path.exists(desk.autostart_file),
                   what="launch at login switched on at the first run")
        window = open_settings(desk)

        # 1. Notifications off: "Only when critical" greys out and keeps its value.
        critical = desk.wait_for(window, role="check box", name="Only when critical")
        desk.press(critical)
        eventually(lambda: desk.settings().get("criticalNotificationsOnly") is True,
                   what="criticalNotificationsOnly written")
        desk.press(desk.wait_for(window, role="check box", name="Notifications"))
        eventually(lambda: desk.settings().get("notificationsEnabled") is False,
                   what="notificationsEnabled false in the settings file")
        eventually(lambda: not desk.is_enabled(critical), what="Only when critical disabled")
        assert desk.is_checked(critical), "Only when critical lost its value"
        assert desk.settings().get("criticalNotificationsOnly") is True

        # 2. Two profile names typed with spaces around them and a blank line between.
        show_tab(desk, window, "Protection")
        editor = desk.wait_for(window, role="text", showing=True,
                               name="Kept browser profile folder names, one per line")
        desk.set_text(editor, "  research profile  \n\n   playwright_chromiumdev_profile-x1 \n")
        eventually(lambda: desk.settings().get("keptProfileNames") ==
                   ["research profile", "playwright_chromiumdev_profile-x1"],
                   what="exactly the two trimmed names in the settings file")
        toggle = desk.wait_for(window, role="check box", name="playwright_chromiumdev_profile-x1")
        eventually(lambda: desk.is_checked(toggle), what="the detected profile shown as kept")

        # 3. The tray icon shows the dot alone.
        show_tab(desk, window, "General")
        before = desk.tray_property("IconPixmap")
        picker = desk.wait_for(window, role="panel", name="System tray shows")
        desk.press(desk.wait_for(picker, role="radio button", name="Icon only"))
        eventually(lambda: desk.settings().get("menuBarDisplay") == "iconOnly",
                   what="menuBarDisplay iconOnly in the settings file")
        eventually(lambda: desk.tray_property("IconPixmap") != before,
                   what="the tray icon redrawn without its figure")

        # 4. Launch at login off and on again: the autostart entry goes and comes back.
        login = desk.wait_for(window, role="check box", name="Launch at login")
        assert desk.is_checked(login)
        desk.press(login)
        eventually(lambda: not os.path.exists(desk.autostart_file),
                   what="the autostart entry removed")
        eventually(lambda: not desk.is_checked(login), what="Launch at login unchecked")
        desk.press(login)
        eventually(lambda: os.path.exists(desk.autostart_file),
                   what="the autostart entry written again")
        entries = {entry["label"]: entry for entry in desk.tray_menu()}
        assert entries["Launch at Login"]["checked"], entries

        if args.out:
            os.makedirs(args.out, exist_ok=True)
            desk.screenshot(os.path.join(args.out, "settings-general.png"), window="^Settings")


if __name__ == "__main__":
    from pellmark_e2e import run_scenarios
    run_scenarios(__doc__, settings_window)
