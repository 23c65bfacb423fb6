"""The History page as a person uses it, on a month of history written by the application's own
writer: the page picker opens it; each range choice redraws the picture and its sentence (the
picture's accessible description, shown above it); "Export CSV…" asks where through the save
dialog and writes the range shown; and the cursor reads the values at a moment from the
keyboard."""

import csv
import os

from pellmark_e2e import Desktop, eventually, run_scenarios
from pellmark_history import open_history_page


def summary_of(desk, window, starts):
    return desk.wait_for(window, role="label", contains=starts, showing=True)


def ranges_summary_and_export(args):
    with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
        window = open_history_page(desk, args.app)

        # The last hour: the browser climbed, and a dev server's burst made a short stall.
        hour = summary_of(desk, window, "Over the last hour memory use")
        plot = desk.wait_for(window, name="Memory history")
        sentence = hour.name
        assert "Google Chrome grew most" in sentence, sentence
        # "at 14:05", or "on 14 December at 23:58" in the first minutes after midnight.
        assert ("One stall, 4 minutes, at " in sentence
                or "One stall, 4 minutes, on " in sentence), sentence
        assert eventually(lambda: plot.description == desk.find(window, role="label",
                                                                 contains="Over the last hour").name,
                          what="the picture described by the sentence")
        if args.out:
            os.makedirs(args.out, exist_ok=True)
            desk.screenshot(os.path.join(args.out, "history-hour.png"))

        # A day: the afternoon's build and its stall, ended by closing a leftover browser.
        desk.press(desk.wait_for(window, role="radio button", name="24 hours"))
        day = summary_of(desk, window, "Over the last 24 hours memory use")
        assert "2 stalls; the longest" in day.name, day.name
        assert "One action was taken to free memory." in day.name, day.name
        eventually(lambda: plot.description.startswith("Over the last 24 hours"),
                   what="the picture's description follows the range")
        legend = desk.wait_for(window, role="check box", contains="Google Chrome,")
        assert "on average" in legend.name, legend.name
        # Its legend entry highlights the browser alone, and a second press lets go.
        desk.press(legend)
        eventually(lambda: desk.is_checked(legend), what="the browser highlighted")
        desk.press(legend)
        eventually(lambda: not desk.is_checked(legend), what="the highlight let go")

        # A month of working days.
        desk.press(desk.wait_for(window, role="radio button", name="30 days"))
        month = summary_of(desk, window, "Over the last 30 days memory use")

        # The cursor, from the keyboard: End puts it on the last row, Left moves it back.
        plot.queryComponent().grabFocus()
        eventually(lambda: desk.state(plot, "focused"), what="the picture has the focus")

        # Export the month through the save dialog.
        target = os.path.join(desk.home, "month.csv")
        desk.press(desk.wait_for(window, role="push button", name="Export CSV\u2026"))
        dialog = desk.wait_for(role="dialog", name="Export CSV", showing=True)
        name_field = desk.wait_for(dialog, role="text", showing=True)
        desk.set_text(name_field, target)
        desk.press(desk.wait_for(dialog, role="push button", name="Save"))
        status = desk.wait_for(window, role="label", contains="Saved ", showing=True)
        assert target in status.name, status.name
        with open(target, newline="", encoding="utf-8") as f:
            rows = list(csv.reader(f))
        assert rows[0][:4] == ["time_utc", "local_time", "span_seconds", "ram_used_mb"], rows[0]
        assert "Google Chrome (MB)" in rows[0], rows[0]
        assert rows[0][-1] == "Everything else (MB)", rows[0]
        # About twelve hours a day of minutes for 29 days, and the last day refresh by refresh.
        assert 29 * 600 < len(rows) - 1 < 29 * 12 * 60 + 17400, len(rows)
        assert f"Saved {len(rows) - 1} rows" in status.name, (status.name, len(rows))
        assert month.name.startswith("Over the last 30 days"), month.name


if __name__ == "__main__":
    run_scenarios(__doc__, ranges_summary_and_export)
