"""A realistic memory history for end-to-end tests and screenshots of the History page: the
build's pellmark-history-fill writes a laptop's month into the application's data folder through
the application's own writer, and the stand-in engine then reports that laptop as it is at the
end of the month, so that what the application records live carries the picture on."""

import os
import subprocess
import time

from pellmark_e2e import document


def fill_tool(app):
    """pellmark-history-fill in the build tree the application `app` comes from."""
    build = os.path.dirname(os.path.dirname(os.path.abspath(app)))
    return os.path.join(build, "tools", "history-fill", "pellmark-history-fill")


def history_file(desk):
    return os.path.join(desk.data_folder, "Tarn Wick", "history.sqlite")


def fill_month(desk, app, now=None):
    """Writes the laptop's month ending at `now` (default: this second) before the application
    starts; returns `now`."""
    now = int(now if now is not None else time.time())
    os.makedirs(os.path.dirname(history_file(desk)), exist_ok=True)
    subprocess.run([fill_tool(app), history_file(desk), "month", str(now)], check=True,
                   stdout=subprocess.DEVNULL)
    return now


def laptop_now():
    """The laptop of the month's last moment, as the engine's document."""
    def app(name, mb, pid, kind="app", **extra):
        return dict({"name": name, "kind": kind, "mb": mb, "pids": [pid]}, **extra)
    consumers = [
        app("Google Chrome", 5700.0, 2001, "browser", detail="(41 tabs)"),
        app("code", 1100.0, 3001), app("Slack", 850.0, 3101), app("dockerd", 1400.0, 900),
        app("claude", 700.0, 6001, "agent_session", root_pid=6001,
            detail="claude \u00b7 idle \u00b7 pellmark"),
        app("node", 420.0, 5100), app("thunderbird", 420.0, 3201), app("spotify", 330.0, 3301),
    ]
    used = sum(c["mb"] for c in consumers) + 2100
    return document(level="Ok", headline="Memory is fine", consumers=consumers,
                    ram_used_mb=used, ram_total_mb=16384, swap_used_mb=120, swap_total_mb=4096,
                    pressure_free_pct=int(100 * (16384 - used) / 16384))


def open_history_page(desk, app):
    """The laptop's month written, the application started on the laptop as it is now, and its
    History page chosen; returns the dashboard window."""
    fill_month(desk, app)
    desk.set_document(laptop_now())
    desk.start()
    window = desk.wait_for(name="Pellmark", role="frame", showing=True)
    desk.press(desk.wait_for(window, role="page tab", name="History"))
    return window
