"""The memory page's lists as a screen reader and a keyboard user meet them: the consumer table and
an unfolded row's process list are lists of list items in the order shown, under a header of
column headers that sort them when pressed (again: the other way) and say how they are sorted;
Up, Down, Home and End walk the table's rows, the row the keyboard is on focused and selected."""

import os
import signal
import subprocess
import tempfile

from pellmark_e2e import Desktop, document, eventually, run_scenarios

# Name and size of each group; the page lists them largest first until a header is pressed.
GROUPS = [("Mid Notes", 1200.0), ("Zeta Tools", 600.0), ("Alpha Mail", 300.0)]
# The helpers of "Mid Notes": their short names and how much memory each touches.
PARTS = [("beta-part", 40), ("alpha-part", 8), ("gamma-part", 24)]


def start_parts(helper):
    folder = tempfile.mkdtemp(prefix="pellmark-e2e-lists-")
    ready = os.path.join(folder, "ready")
    processes = []
    for comm, megabytes in PARTS:
        env = dict(os.environ, PELLMARK_HELPER_READY=ready, PELLMARK_HELPER_COMM=comm,
                   PELLMARK_HELPER_ALLOC_MB=str(megabytes))
        processes.append(subprocess.Popen([helper], env=env, start_new_session=True))

    def pids():
        try:
            with open(ready, encoding="utf-8") as f:
                return [int(line.split()[0]) for line in f if line.strip()]
        except FileNotFoundError:
            return []
    return processes, eventually(lambda: len(pids()) == len(PARTS) and pids(),
                                 what="the helpers ready")


def items(list_node):
    """The names of a list's items, in the list's own order (as a screen reader walks it)."""
    return [list_node.getChildAtIndex(i).name for i in range(list_node.childCount)
            if list_node.getChildAtIndex(i).getRoleName() == "list item"]


def first_words(names):
    return [name.split(",")[0].split(" (pid")[0] for name in names]


def sort_by(desk, header, expected_names, list_node, what):
    desk.press(header)
    eventually(lambda: first_words(items(list_node)) == expected_names,
               what=f"{what}: {expected_names}")


def consumer_table(args):
    processes, pids = start_parts(args.helper)
    try:
        consumers = [{"name": name, "kind": "app", "mb": mb,
                      "pids": pids if name == "Mid Notes" else [999990 - i]}
                     for i, (name, mb) in enumerate(GROUPS)]
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(document(level="Warn", headline="Memory is getting tight",
                                       ram_used_mb=13107, consumers=consumers))
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            table = desk.wait_for(window, role="list", name="What holds memory")
            eventually(lambda: first_words(items(table)) == [g[0] for g in GROUPS],
                       what="the groups largest first")

            name = desk.wait_for(table, role="table column header", name="Name")
            memory = desk.wait_for(table, role="table column header", name="Memory")
            assert name.description == "Sort by this column", name.description
            sort_by(desk, name, ["Alpha Mail", "Mid Notes", "Zeta Tools"], table, "A to Z")
            assert name.description == "Sorted A to Z", name.description
            sort_by(desk, name, ["Zeta Tools", "Mid Notes", "Alpha Mail"], table, "Z to A")
            assert name.description == "Sorted Z to A", name.description
            sort_by(desk, memory, ["Mid Notes", "Zeta Tools", "Alpha Mail"], table,
                    "largest first")
            assert memory.description == "Sorted, largest first", memory.description
            assert name.description == "Sort by this column", name.description
            sort_by(desk, memory, ["Alpha Mail", "Zeta Tools", "Mid Notes"], table,
                    "smallest first")
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "lists-sorted-table.png"))

            # The keyboard walks the rows in the order shown.
            rows = [table.getChildAtIndex(i) for i in range(table.childCount)
                    if table.getChildAtIndex(i).getRoleName() == "list item"]
            desk.focus_window("Pellmark")
            desk.focus(rows[0])
            assert desk.state(rows[0], "selected"), "the focused row is the selected one"
            for key, at in (("Down", 1), ("Down", 2), ("Down", 2), ("Home", 0), ("End", 2),
                            ("Up", 1)):
                desk.key(key)
                eventually(lambda: desk.state(rows[at], "focused"),
                           what=f"{key}: the focus on {rows[at].name!r}")
                assert desk.state(rows[at], "selected"), f"{key}: {rows[at].name!r} selected"
                others = [r.name for i, r in enumerate(rows) if i != at and
                          desk.state(r, "selected")]
                assert not others, f"{key}: also selected {others}"
            if args.out:
                desk.screenshot(os.path.join(args.out, "lists-selected-row.png"))
    finally:
        for process in processes:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


def process_list(args):
    processes, pids = start_parts(args.helper)
    try:
        with Desktop(app=args.app, settings={"hasSeenWelcome": True}) as desk:
            desk.set_document(document(consumers=[
                {"name": "Mid Notes", "kind": "app", "mb": 1200.0, "pids": pids}]))
            desk.start()
            window = desk.wait_for(name="Pellmark", role="frame", showing=True)
            row = desk.wait_for(window, role="list item", contains="Mid Notes, ")
            desk.press(desk.wait_for(row, role="push button", name="Show processes of Mid Notes"))
            lines = desk.wait_for(row, role="list", name="Processes of Mid Notes")
            eventually(lambda: len(items(lines)) == len(PARTS),
                       what="a line for each helper")
            for line in items(lines):
                assert ", CPU " in line and " (pid " in line, line

            headers = {h.name: h for h in desk.find_all(row, role="table column header")}
            assert set(headers) == {"PID", "Name", "Memory", "CPU"}, set(headers)
            sort_by(desk, headers["Name"], ["alpha-part", "beta-part", "gamma-part"], lines,
                    "A to Z")
            sort_by(desk, headers["Name"], ["gamma-part", "beta-part", "alpha-part"], lines,
                    "Z to A")
            sort_by(desk, headers["Memory"], ["beta-part", "gamma-part", "alpha-part"],
                    lines, "largest first")
            assert headers["Memory"].description == "Sorted, largest first"
            # The End buttons follow their lines, and the arrow keys still walk them.
            ends = [b for b in desk.find_all(lines, role="push button")
                    if b.name.startswith("End ")]
            assert [b.name.split(" (pid")[0] for b in ends] == [
                "End beta-part", "End gamma-part", "End alpha-part"], [b.name for b in ends]
            desk.focus_window("Pellmark")
            desk.focus(ends[0])
            desk.key("Down")
            eventually(lambda: desk.state(ends[1], "focused"), what="Down: the next End button")
            if args.out:
                os.makedirs(args.out, exist_ok=True)
                desk.screenshot(os.path.join(args.out, "lists-sorted-processes.png"))
    finally:
        for process in processes:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


if __name__ == "__main__":
    run_scenarios(__doc__, consumer_table, process_list)
