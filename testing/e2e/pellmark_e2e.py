"""End-to-end tests of the real Tarnwick application, used the way a person (or a screen reader)
uses it: on an Xvfb screen, on a private session bus with the accessibility bus enabled, read and
pressed through AT-SPI.

    from pellmark_e2e import Desktop, document

    with Desktop(app=args.app, tray=True) as desk:
        desk.set_document(document(level="Warn", actions=[...]))
        desk.start()
        window = desk.wait_for(role="frame", name="Pellmark")
        desk.press(desk.wait_for(window, role="push button", name="Close"))
        desk.screenshot("/tmp/after.png")

Everything the application touches lives in a fresh temporary home (settings, data, autostart,
runtime folder); the engine is a stand-in that prints the document the test sets, so the test
decides what the application sees. Needs Debian's xvfb, dbus, at-spi2-core, python3-pyatspi and
imagemagick (for screenshots); run it with the system's /usr/bin/python3, which has pyatspi.
"""

import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

DEFAULT_TIMEOUT = 30.0

# Accessible roles by the names tests use; pyatspi's role names are these with spaces.
ROLE_ALIASES = {"button": "push button", "checkbox": "check box", "radio": "radio button",
                "window": "frame", "text": "text"}


class E2EError(AssertionError):
    pass


class E2EFatal(E2EError):
    """A failure that waiting longer cannot mend (`eventually` gives up at once)."""


def document(level="Ok", headline="Memory is fine", reasons=(), breakdown=(), actions=(),
             consumers=(), ram_used_mb=6000, ram_total_mb=16384, swap_used_mb=0,
             swap_total_mb=2048, pressure_free_pct=60, pressure_level=1, compressed_mb=0,
             **extra):
    """A snapshot document as the engine prints it with --json, with sensible defaults."""
    swap_pct = round(100.0 * swap_used_mb / swap_total_mb, 1) if swap_total_mb else 0.0
    doc = {
        "advice": {"actions": list(actions), "breakdown": list(breakdown), "headline": headline,
                   "level": level, "reasons": list(reasons)},
        "compressed_mb": compressed_mb,
        "consumers": list(consumers),
        "load_1m": 0.5, "ncpu": 2,
        "pressure_free_pct": pressure_free_pct, "pressure_level": pressure_level,
        "ram_total_mb": ram_total_mb, "ram_used_mb": ram_used_mb,
        "swap_pct": swap_pct, "swap_total_mb": swap_total_mb, "swap_used_mb": swap_used_mb,
        "thresholds": {"compressor_warn_mb": 4096, "load_crit_per_core": 10.0,
                       "load_warn_per_core": 4.0, "pressure_crit_free_pct": 15,
                       "pressure_warn_free_pct": 35, "swap_crit_pct": 85.0,
                       "swap_warn_pct": 75.0},
    }
    doc.update(extra)
    return doc


def tight_memory_document():
    """A Warn snapshot with a reason, a breakdown, three consumer groups (a browser, an app and a
    leftover automation profile, on pids that do not exist) and the action that closes the
    leftover."""
    return document(
        level="Warn", headline="Memory is getting tight", ram_used_mb=13107, pressure_free_pct=28,
        pressure_level=2, swap_used_mb=1024,
        reasons=["Memory pressure is high (28% free)"],
        breakdown=["Google Chrome 5.2 GB", "Slack 900 MB"],
        consumers=[{"name": "Google Chrome", "kind": "browser", "mb": 5324.0, "pids": [999990]},
                   {"name": "Google Chrome", "profile": "bot-3", "kind": "one_off_profile",
                    "mb": 600.0, "pids": [999991]},
                   {"name": "Slack", "kind": "app", "mb": 900.0, "pids": [999992]}],
        actions=[{"label": "Close one-off browser profile bot-3 (1 process, ~600 MB)",
                  "pids": [999991], "reclaim_mb": 600, "kind": "quit", "auto_safe": True}])


def eventually(predicate, timeout=DEFAULT_TIMEOUT, interval=0.1, what="condition"):
    """Polls `predicate` until it returns a true value, which is returned; raises on time-out."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except E2EFatal:
            raise
        except Exception as error:  # the tree may change under a query; try again
            last_error = error
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error else ""
            raise E2EError(f"timed out after {timeout:.0f} s waiting for {what}{detail}")
        time.sleep(interval)


class Desktop:
    """One screen, one session bus with the accessibility bus, one application."""

    def __init__(self, app, tray=False, tray_watcher=None, settings=None, tools=None,
                 env=None, screen="1280x800x24"):
        """`app`: the built Tarnwick binary. `tray`: start a StatusNotifier host first (the
        build's tarnwick-fake-tray-watcher, found beside the app's tests or given). `settings`:
        the settings file's first contents (a dict). `tools`: {name: shell script text} put first
        on PATH. `env`: more environment for the application."""
        self.app_binary = os.path.abspath(app)
        self.want_tray = tray
        self.tray_watcher = tray_watcher or os.path.join(
            os.path.dirname(self.app_binary), "tests", "tarnwick-fake-tray-watcher")
        self.initial_settings = settings
        self.tools = dict(tools or {})
        self.extra_env = dict(env or {})
        self.screen = screen
        self._processes = []
        self.app_process = None
        self._registry = None

    # ---- folders the application uses -------------------------------------------------------

    @property
    def settings_file(self):
        return os.path.join(self.config, "Pellmark", "Tarnwick.json")

    def settings(self):
        """The settings file as the application last wrote it ({} when it does not exist)."""
        try:
            with open(self.settings_file, encoding="utf-8") as f:
                return json.load(f)
        except FileNotFoundError:
            return {}

    @property
    def data_folder(self):
        """The Application Support analog: the XDG data home."""
        return self.data

    @property
    def trace_file(self):
        return os.path.join(self.data, "Tarn Wick", "action-trace.jsonl")

    @property
    def ledger_file(self):
        return os.path.join(self.data, "Tarn Wick", "ledger.json")

    @property
    def autostart_file(self):
        return os.path.join(self.config, "autostart", "pellmark.desktop")

    def tool_calls(self, name):
        """The argument vectors a stand-in tool made with `record_tool` was called with."""
        path = os.path.join(self.root, "calls", name)
        try:
            with open(path, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def record_tool(self, name, answer="", status=0):
        """A stand-in tool on PATH that records each argument vector and prints `answer`."""
        calls = os.path.join(self.root, "calls")
        os.makedirs(calls, exist_ok=True)
        script = (
            "#!/usr/bin/python3\n"
            "import json, sys\n"
            f"with open({os.path.join(calls, name)!r}, 'a') as f:\n"
            "    f.write(json.dumps(sys.argv[1:]) + '\\n')\n"
            f"sys.stdout.write({answer!r})\n"
            f"sys.exit({int(status)})\n")
        self._write_tool(name, script)

    # ---- life cycle --------------------------------------------------------------------------

    def __enter__(self):
        self.root = tempfile.mkdtemp(prefix="pellmark-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.home, ".config")
        self.data = os.path.join(self.home, ".local", "share")
        self.runtime = os.path.join(self.root, "run")
        self.bin = os.path.join(self.root, "bin")
        for folder in (self.config, self.data, self.bin):
            os.makedirs(folder, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700)
        self.document_file = os.path.join(self.root, "document.json")
        self.set_document(document())
        engine = os.path.join(self.bin, "tarnwick-stand-in")
        with open(engine, "w") as f:
            f.write(f"#!/bin/sh\nexec cat {_sh_quote(self.document_file)}\n")
        os.chmod(engine, 0o755)
        for name, text in self.tools.items():
            self._write_tool(name, text)
        if self.initial_settings is not None:
            os.makedirs(os.path.dirname(self.settings_file), exist_ok=True)
            with open(self.settings_file, "w", encoding="utf-8") as f:
                json.dump(self.initial_settings, f)
        try:
            self._start_screen()
            self._start_bus()
            self._enable_accessibility()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, *exc):
        if self.app_process is not None and exc[0] is not None:
            log = self.app_log()
            if log:
                sys.stderr.write("---- application log ----\n" + log[-6000:] + "\n")
        for process in reversed(self._processes):
            _stop(process)
        self._processes.clear()
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def environment(self):
        env = {
            "PATH": self.bin + ":/usr/bin:/bin",
            "PELLMARK_SYSTEM_TOOLS": self.bin + ":/usr/bin:/bin",
            "HOME": self.home,
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_RUNTIME_DIR": self.runtime,
            "DISPLAY": self.display,
            "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
            "QT_QPA_PLATFORM": "xcb",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
            "NO_AT_BRIDGE": "0",
            "TARNWICK_ENGINE": os.path.join(self.bin, "tarnwick-stand-in"),
            "LANG": "C.UTF-8",
        }
        env.update(self.extra_env)
        return env

    def start(self):
        """Starts the tray host (when asked for) and the application; returns once the
        application is on the accessibility bus."""
        env = self.environment()
        if self.want_tray:
            if not os.access(self.tray_watcher, os.X_OK):
                raise E2EError(f"no tray watcher at {self.tray_watcher}")
            self._spawn([self.tray_watcher], env)
            eventually(lambda: self._bus_has_name("org.kde.StatusNotifierWatcher"),
                       what="the tray host")
        # A copy outside the build tree, so that the engine found beside the build's binary does
        # not win over the stand-in.
        app_copy = os.path.join(self.bin, "Tarnwick")
        shutil.copy2(self.app_binary, app_copy)
        self._app_log_path = os.path.join(self.root, "app.log")
        with open(self._app_log_path, "wb") as log:
            self.app_process = self._spawn([app_copy], env, stdout=log, stderr=log)
        return eventually(self._application_while_running,
                          what="the application on the accessibility bus")

    def _application_while_running(self):
        if self.app_process.poll() is not None:
            raise E2EFatal(f"the application ended ({self.app_process.returncode}) before it "
                           "was on the accessibility bus")
        return self.application()

    def start_again(self, timeout=DEFAULT_TIMEOUT):
        """Starts a second copy of the application, as a person starting it again from the
        applications menu does; returns its exit status once it has left (it hands over to the
        running copy)."""
        second = self._spawn([os.path.join(self.bin, "Tarnwick")], self.environment())
        try:
            return second.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise E2EError("the second copy did not leave")

    def stop_application(self):
        if self.app_process is not None:
            _stop(self.app_process)

    def app_log(self):
        try:
            with open(self._app_log_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except (AttributeError, OSError):
            return ""

    def set_document(self, doc):
        """What the stand-in engine prints from its next run on (replaced atomically)."""
        text = doc if isinstance(doc, str) else json.dumps(doc)
        temporary = self.document_file + ".new"
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(temporary, self.document_file)

    # ---- the accessibility tree --------------------------------------------------------------

    @property
    def registry(self):
        if self._registry is None:
            # pyatspi finds the accessibility bus through the session bus when it is imported.
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
            os.environ["DISPLAY"] = self.display
            import pyatspi  # noqa: E402  (needs the environment above)
            self._registry = pyatspi
        return self._registry

    def application(self):
        """The application's accessible root, or None while it is not registered."""
        desktop = self.registry.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            child = desktop.getChildAtIndex(index)
            if child is None:
                continue
            try:
                process_id = child.get_process_id()
            except Exception:
                process_id = None
            if self.app_process is not None and process_id == self.app_process.pid:
                return child
            if child.name in ("Tarnwick", "Pellmark"):
                return child
        return None

    def find(self, root=None, role=None, name=None, contains=None, showing=None):
        """The first node below `root` (the application when None) that matches, else None.
        `name` matches exactly, `contains` a part of the name; `role` a pyatspi role name
        ("push button", "check box", "frame", ...; "button" is "push button")."""
        nodes = self.find_all(root, role, name, contains, showing, first=True)
        return nodes[0] if nodes else None

    def find_all(self, root=None, role=None, name=None, contains=None, showing=None,
                 first=False):
        root = root if root is not None else self.application()
        if root is None:
            return []
        role = ROLE_ALIASES.get(role, role)
        found = []

        def matches(node):
            try:
                if role is not None and node.getRoleName() != role:
                    return False
                if name is not None and node.name != name:
                    return False
                if contains is not None and contains not in (node.name or ""):
                    return False
                if showing is not None and self.is_showing(node) != showing:
                    return False
                return True
            except Exception:
                return False

        stack = [root]
        seen = 0
        while stack:
            node = stack.pop()
            seen += 1
            if seen > 20000:
                break
            if node is not root and matches(node):
                found.append(node)
                if first:
                    return found
            try:
                count = node.childCount
            except Exception:
                continue
            for index in reversed(range(count)):
                try:
                    child = node.getChildAtIndex(index)
                except Exception:
                    child = None
                if child is not None:
                    stack.append(child)
        return found

    def wait_for(self, root=None, role=None, name=None, contains=None, showing=None,
                 timeout=DEFAULT_TIMEOUT):
        what = f"role={role!r} name={name!r} contains={contains!r}"
        return eventually(lambda: self.find(root, role, name, contains, showing),
                          timeout=timeout, what=what)

    def wait_gone(self, root=None, role=None, name=None, contains=None, timeout=DEFAULT_TIMEOUT):
        what = f"no role={role!r} name={name!r} contains={contains!r}"
        return eventually(lambda: self.find(root, role, name, contains, showing=True) is None,
                          timeout=timeout, what=what)

    def state(self, node, state_name):
        """True when the node has the state ("enabled", "checked", "showing", "focused", ...)."""
        pyatspi = self.registry
        state = getattr(pyatspi, "STATE_" + state_name.upper().replace(" ", "_"))
        return node.getState().contains(state)

    def is_showing(self, node):
        return self.state(node, "showing")

    def is_enabled(self, node):
        return self.state(node, "enabled")

    def is_checked(self, node):
        return self.state(node, "checked")

    def extents(self, node):
        """(x, y, width, height) of the node on the screen."""
        box = node.queryComponent().getExtents(self.registry.DESKTOP_COORDS)
        return (box.x, box.y, box.width, box.height)

    def actions(self, node):
        action = node.queryAction()
        return [action.getName(index) for index in range(action.nActions)]

    def press(self, node, preferred=("press", "click", "toggle", "activate", "showmenu")):
        """Does the node's press-like action, as a screen reader's user would."""
        action = node.queryAction()
        names = [action.getName(index).lower() for index in range(action.nActions)]
        for wanted in preferred:
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        raise E2EError(f"{node.getRoleName()} {node.name!r} has no press action: {names}")

    def text(self, node):
        """The text of a text node (an editor or a label)."""
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name

    def key(self, *keys, window=None):
        """Types keys as a person does ("Return", "ctrl+w", "Escape", "F10"), into the X window
        whose title matches `window` (given the keyboard focus first) or the focused one."""
        if window is not None:
            self.focus_window(window)
        subprocess.run(["xdotool", "key", "--clearmodifiers", *keys], env=self._x_env(),
                       check=True, timeout=10)

    def focus_window(self, title):
        """Gives the X window whose title matches `title` the keyboard focus."""
        eventually(lambda: subprocess.run(
            ["xdotool", "search", "--onlyvisible", "--name", title, "windowfocus", "--sync"],
            env=self._x_env(), capture_output=True, timeout=10).returncode == 0,
            what=f"the keyboard focus on the window {title!r}")

    def focus(self, node, window=None):
        """Gives `node` the keyboard focus, as Tab would, and waits until it has it; `window`
        (a title) is given the keyboard focus first."""
        if window is not None:
            self.focus_window(window)
        node.queryComponent().grabFocus()
        eventually(lambda: self.state(node, "focused"), what=f"the focus on {node.name!r}")

    def set_text(self, node, value):
        """Replaces the editable text of `node` (a line or multi-line editor)."""
        node.queryEditableText().setTextContents(value)

    def select(self, node, item_name):
        """Chooses the item named `item_name` of a combo box or a list."""
        selection = node.querySelection()
        for index in range(node.childCount):
            child = node.getChildAtIndex(index)
            for candidate in [child] + [child.getChildAtIndex(i) for i in range(child.childCount)]:
                if candidate is not None and candidate.name == item_name:
                    if candidate is child:
                        selection.selectChild(index)
                    else:
                        child.querySelection().selectChild(candidate.getIndexInParent())
                    return
        raise E2EError(f"{node.name!r} has no item {item_name!r}")

    def describe(self, root=None, depth=0, limit=400):
        """The tree as indented text, for a failing test's message."""
        root = root if root is not None else self.application()
        lines = []

        def walk(node, level):
            if node is None or len(lines) >= limit:
                return
            try:
                lines.append("  " * level + f"[{node.getRoleName()}] {node.name!r}")
                for index in range(node.childCount):
                    walk(node.getChildAtIndex(index), level + 1)
            except Exception as error:
                lines.append("  " * level + f"<gone: {error!r}>")

        walk(root, depth)
        return "\n".join(lines)

    # ---- the tray ----------------------------------------------------------------------------

    def tray_items(self):
        """The bus names of the status items the tray host knows."""
        out = self._gdbus("call", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                          "/StatusNotifierWatcher", "--method",
                          "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierWatcher",
                          "RegisteredStatusNotifierItems")
        return [part.strip(" '<>[](),") for part in out.split("'")[1::2]]

    def tray_property(self, name):
        """A property of the application's status item ("Title", "ToolTip", "IconName", ...),
        as gdbus prints it."""
        items = self.tray_items()
        if not items:
            raise E2EError("the application has no status item")
        service, _, path = items[0].partition("/")
        return self._gdbus("call", "--dest", service, "--object-path", "/" + path if path else
                           "/StatusNotifierItem", "--method",
                           "org.freedesktop.DBus.Properties.Get", "org.kde.StatusNotifierItem",
                           name)

    def tray_menu(self, announce=True):
        """The status item's menu as the tray host sees it (com.canonical.dbusmenu): a list of
        {"id", "label", "enabled", "checked", "depth"} in menu order; separators have no label;
        "checked" is None for items that are not check items. `announce`: call AboutToShow first,
        as a host does when it opens the menu (False: read the menu as a host that shows it
        already reads it again)."""
        service, menu_path = self._tray_menu_address()
        if announce:
            self._dbus_call(service, menu_path, "com.canonical.dbusmenu", "AboutToShow", "(i)",
                            (0,))
        _, layout = self._dbus_call(service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                                    "(iias)", (0, -1, []))
        entries = []

        def walk(node, depth):
            item_id, properties, children = node
            if depth > 0:
                checkable = properties.get("toggle-type", "") != ""
                entries.append({"id": item_id, "label": properties.get("label"),
                                "enabled": properties.get("enabled", True),
                                "checked": properties.get("toggle-state") == 1 if checkable
                                else None, "depth": depth})
            for child in children:
                walk(child, depth + 1)

        walk(layout, 0)
        return entries

    def tray_menu_click(self, label):
        """Clicks the menu entry whose label is `label`, as a tray host does."""
        service, menu_path = self._tray_menu_address()
        for entry in self.tray_menu():
            if entry["label"] == label:
                from gi.repository import GLib
                self._dbus_call(service, menu_path, "com.canonical.dbusmenu", "Event", "(isvu)",
                                (entry["id"], "clicked", GLib.Variant("i", 0), 0))
                return
        raise E2EError(f"the tray menu has no entry {label!r}: "
                       f"{[e['label'] for e in self.tray_menu()]}")

    def tray_menu_closed(self):
        """Tells the application that the host closed its menu (the "closed" event on the root),
        as a panel does when the menu goes away."""
        from gi.repository import GLib
        service, menu_path = self._tray_menu_address()
        self._dbus_call(service, menu_path, "com.canonical.dbusmenu", "Event", "(isvu)",
                        (0, "closed", GLib.Variant("i", 0), 0))

    def tray_menu_signals(self):
        """A TrayMenuSignals that records every com.canonical.dbusmenu signal on the bus from
        now on (ItemsPropertiesUpdated, LayoutUpdated, ...), as a tray host hears them."""
        return TrayMenuSignals(self)

    def _tray_menu_address(self):
        items = self.tray_items()
        if not items:
            raise E2EError("the application has no status item")
        service = items[0].partition("/")[0]
        (menu_path,) = self._dbus_call(service, "/StatusNotifierItem",
                                       "org.freedesktop.DBus.Properties", "Get", "(ss)",
                                       ("org.kde.StatusNotifierItem", "Menu"))
        return service, menu_path

    def _dbus_call(self, service, path, interface, method, signature, args):
        from gi.repository import Gio, GLib
        if getattr(self, "_connection", None) is None:
            flags = (Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                     | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION)
            self._connection = Gio.DBusConnection.new_for_address_sync(self.bus_address, flags,
                                                                       None, None)
        reply = self._connection.call_sync(service, path, interface, method,
                                           GLib.Variant(signature, args), None,
                                           Gio.DBusCallFlags.NONE, 20000, None)
        return reply.unpack() if reply is not None else ()

    # ---- pictures ----------------------------------------------------------------------------

    def screenshot(self, path, window=None):
        """The whole screen (or one X window, by its title) as a PNG file."""
        target = ["-window", "root"]
        if window is not None:
            ids = subprocess.run(["xdotool", "search", "--name", window], env=self._x_env(),
                                 capture_output=True, text=True).stdout.split()
            if ids:
                target = ["-window", ids[0]]
        subprocess.run(["import", *target, path], env=self._x_env(), check=True)
        return path

    def close_window(self, title):
        """Asks the top-level window titled exactly `title` to close, as a window manager's close
        button does (WM_DELETE_WINDOW); the screen runs no window manager."""
        ids = subprocess.run(["xdotool", "search", "--name", f"^{title}$"], env=self._x_env(),
                             capture_output=True, text=True).stdout.split()
        if not ids:
            raise E2EError(f"no window titled {title!r}")
        _send_delete_window(self.display, [int(i) for i in ids])

    def window_picture(self, path, settle=0.5):
        """The screen trimmed to what is drawn on it (the windows), with the pointer parked in a
        corner so that nothing is highlighted by hovering, as a PNG file; for pictures, not for
        asserting."""
        subprocess.run(["xdotool", "mousemove", "0", "0"], env=self._x_env(), check=False)
        time.sleep(settle)  # the hover highlight fades
        self.screenshot(path)
        subprocess.run(["convert", path, "-trim", "+repage", path], check=True)
        print("wrote", os.path.basename(path))
        return path

    # ---- internals ---------------------------------------------------------------------------

    def _write_tool(self, name, text):
        path = os.path.join(self.bin, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)

    def _spawn(self, argv, env, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=env, start_new_session=True, **kwargs)
        self._processes.append(process)
        return process

    def _x_env(self):
        return {"PATH": "/usr/bin:/bin", "DISPLAY": self.display, "HOME": self.home}

    def _start_screen(self):
        # Xvfb chooses a free display number itself (-displayfd). Two servers choosing at the same
        # moment can take a socket from each other, so the suite's servers choose one at a time;
        # and a server that took a number is used only once a client has reached it.
        import fcntl
        with open(os.path.join(tempfile.gettempdir(), "pellmark-e2e-xvfb.lock"), "a") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX)
            for attempt in range(3):
                process, display = self._spawn_screen()
                try:
                    eventually(lambda: self._screen_answers(display), timeout=10,
                               what=f"the screen {display} to answer")
                except E2EError:
                    self._processes.remove(process)
                    _stop(process)
                    if attempt == 2:
                        raise
                    continue
                self.display = display
                return

    def _spawn_screen(self):
        read_end, write_end = os.pipe()
        # -noreset: the server keeps running between clients instead of starting over each time
        # the last one leaves (the accessibility bus launcher connects and leaves early).
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten",
             "tcp", "-noreset", "+extension", "RANDR"], pass_fds=(write_end,),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        self._processes.append(process)
        number = _read_line(read_end, 15.0, "Xvfb's display number")
        return process, ":" + number

    def _screen_answers(self, display):
        result = subprocess.run(["xdotool", "getdisplaygeometry"],
                                env={"PATH": "/usr/bin:/bin", "DISPLAY": display,
                                     "HOME": self.home},
                                capture_output=True, timeout=10)
        return result.returncode == 0

    def _start_bus(self):
        read_end, write_end = os.pipe()
        env = {"PATH": "/usr/bin:/bin", "HOME": self.home, "DISPLAY": self.display,
               "XDG_RUNTIME_DIR": self.runtime}
        process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", f"--print-address={write_end}"],
            pass_fds=(write_end,), env=env, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        self._processes.append(process)
        self.bus_address = _read_line(read_end, 15.0, "the session bus address")

    def _enable_accessibility(self):
        # Activates the accessibility bus (org.a11y.Bus) and tells toolkits to use it.
        self._gdbus("call", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status",
                    "IsEnabled", "<true>")
        eventually(lambda: self._gdbus("call", "--dest", "org.a11y.Bus", "--object-path",
                                       "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"),
                   what="the accessibility bus")

    def _bus_has_name(self, name):
        out = self._gdbus("call", "--dest", "org.freedesktop.DBus", "--object-path",
                          "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner",
                          name)
        return "true" in out

    def _gdbus(self, *args):
        env = {"PATH": "/usr/bin:/bin", "DBUS_SESSION_BUS_ADDRESS": self.bus_address,
               "HOME": self.home}
        result = subprocess.run(["gdbus", args[0], "--session", *args[1:]], env=env,
                                capture_output=True, text=True, timeout=20)
        if result.returncode != 0:
            raise E2EError(f"gdbus {' '.join(args)}: {result.stderr.strip()}")
        return result.stdout.strip()


class TrayMenuSignals:
    """dbus-monitor on the desktop's bus, listening to the tray menu's signals. `counts()` waits
    until a fence signal sent after the call has come through, so that every signal sent before
    the call is counted."""

    def __init__(self, desk):
        self.desk = desk
        self.log_path = os.path.join(desk.root, f"menu-signals-{time.monotonic_ns()}.log")
        self._log = open(self.log_path, "wb")
        self.process = desk._spawn(
            ["dbus-monitor", "--address", desk.bus_address,
             "type='signal',interface='com.canonical.dbusmenu'",
             "type='signal',interface='org.pellmark.Fence'"], {"PATH": "/usr/bin:/bin"},
            stdout=self._log, stderr=subprocess.STDOUT)
        self._fences = 0
        # The monitor is listening once its first fence comes through.
        self._fence()

    def _text(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def _fence(self):
        self._fences += 1
        number = self._fences

        def through():
            self.desk._gdbus("emit", "--object-path", "/org/pellmark/Fence", "--signal",
                             "org.pellmark.Fence.Passed", str(number))
            return self._text().count("member=Passed") >= number
        eventually(through, what="the fence signal through dbus-monitor")

    def counts(self):
        """{member: how many} of the menu signals heard so far."""
        self._fence()
        counts = {}
        for line in self._text().splitlines():
            if "interface=com.canonical.dbusmenu" not in line:
                continue
            member = line.split("member=", 1)[1].split()[0]
            counts[member] = counts.get(member, 0) + 1
        return counts


def _read_line(fd, timeout, what):
    import select
    deadline = time.monotonic() + timeout
    data = b""
    try:
        while not data.endswith(b"\n"):
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise E2EError(f"timed out waiting for {what}")
            ready, _, _ = select.select([fd], [], [], remaining)
            if not ready:
                continue
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            data += chunk
    finally:
        os.close(fd)
    line = data.decode().strip()
    if not line:
        raise E2EError(f"no {what}")
    return line


def _stop(process):
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()


def _send_delete_window(display, windows):
    import ctypes

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_char * 96)]

    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise E2EError(f"cannot open the display {display}")
    try:
        protocols = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        delete = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        for window in windows:
            event = ClientMessage(type=33, send_event=1, window=window,
                                  message_type=protocols, format=32)
            event.data[0] = delete
            event.data[1] = 0  # CurrentTime
            x11.XSendEvent(connection, window, 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)


def _sh_quote(text):
    return "'" + text.replace("'", "'\"'\"'") + "'"


def run_scenarios(description, *scenarios):
    """Runs each scenario function (given the parsed arguments) in a process of its own, since the
    accessibility library binds to one bus per process; prints a line per scenario and exits
    non-zero when any failed."""
    import traceback
    args = main_args(description)
    failed = []
    for scenario in scenarios:
        sys.stdout.flush()
        sys.stderr.flush()
        child = os.fork()
        if child == 0:
            status = 0
            try:
                scenario(args)
            except BaseException:
                traceback.print_exc()
                status = 1
            sys.stdout.flush()
            sys.stderr.flush()
            os._exit(status)
        _, status = os.waitpid(child, 0)
        ok = os.waitstatus_to_exitcode(status) == 0
        print(f"{'passed' if ok else 'FAILED'}: {scenario.__name__}", flush=True)
        if not ok:
            failed.append(scenario.__name__)
    print(f"{len(scenarios) - len(failed)} passed, {len(failed)} failed", flush=True)
    sys.exit(1 if failed else 0)


def main_args(description):
    """The arguments every end-to-end test takes: --app (the built Tarnwick), --helper (the
    pellmark-test-helper program), --engine (the built engine, which a test runs instead of the
    stand-in by giving Desktop env={"TARNWICK_ENGINE": args.engine}) and --out (a folder for
    screenshots, optional)."""
    import argparse
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--app", required=True)
    parser.add_argument("--helper")
    parser.add_argument("--engine")
    parser.add_argument("--out")
    return parser.parse_args()
