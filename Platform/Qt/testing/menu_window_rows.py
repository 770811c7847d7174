#!/usr/bin/python3
# Reads the rows of the Quendra window's menu through the accessibility bus, as a screen reader
# does: prints each row of the window's menu as "<role>\t<name>\t<its actions>" and then presses
# the row named by the first argument with its first action. Waits for the window and its rows as
# long as the second argument says (seconds, 30 unless given): exits 0 once the row was pressed,
# 1 when no window with that row came.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def children(node):
    try:
        return [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.Error:
        return []


def named(node):
    try:
        return node.get_role_name(), node.get_name()
    except GLib.Error:
        return "", ""


def menu_rows(window):
    """The rows of the first menu inside `window`, depth first."""
    pending = children(window)
    while pending:
        node = pending.pop(0)
        if named(node)[0] in ("menu", "popup menu"):
            return [row for row in children(node) if named(row)[0].endswith("menu item") or named(row)[0] == "menu"]
        pending = children(node) + pending
    return []


def actions(node):
    try:
        return [node.get_action_name(i) for i in range(node.get_n_actions())]
    except (GLib.Error, AttributeError):
        return []


wanted = sys.argv[1]
deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 30)
while time.monotonic() < deadline:
    for application in children(Atspi.get_desktop(0)):
        for window in children(application):
            if named(window)[1] != "Quendra":
                continue
            rows = menu_rows(window)
            if not any(named(row)[1] == wanted for row in rows):
                continue
            for row in rows:
                role, name = named(row)
                print(f"{role}\t{name}\t{','.join(actions(row))}", flush=True)
            row = next(row for row in rows if named(row)[1] == wanted)
            try:
                row.do_action(0)
            except GLib.Error as error:
                # A row that quits the app may end it before its reply comes back; whether the
                # press was taken is then for the caller to see from the app's exit.
                if "disconnected" not in str(error):
                    raise
            sys.exit(0)
    time.sleep(0.2)
print(f"menu_window_rows: no Quendra window with a menu row named {wanted!r}", file=sys.stderr)
sys.exit(1)
