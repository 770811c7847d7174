#!/usr/bin/python3
# Gives the user's consent in the GNOME portal's "Remote desktop" dialog through the
# accessibility bus, as a person would: ticks "Allow remote interaction", waits until Share
# can be pressed (it is greyed until then), then presses it. Waits for the dialog as long as
# its argument says (seconds, 120 unless given): exits 0 once Share was pressed, 1 when no
# dialog came or Share stayed greyed.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402


def find(node, role, name):
    try:
        if node.get_role_name() == role and node.get_name().replace("_", "").startswith(name):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), role, name)
            if found:
                return found
    except GLib.Error:
        pass
    return None


def sensitive(node):
    try:
        return node.get_state_set().contains(Atspi.StateType.SENSITIVE)
    except GLib.Error:
        return False


deadline = time.monotonic() + (float(sys.argv[1]) if len(sys.argv) > 1 else 120)
while time.monotonic() < deadline:
    desktop = Atspi.get_desktop(0)
    box = find(desktop, "check box", "Allow remote interaction")
    share = find(desktop, "push button", "Share")
    if box and share:
        box.do_action(0)
        while time.monotonic() < deadline and not sensitive(share):
            time.sleep(0.1)
        if not sensitive(share):
            break
        share.do_action(0)
        sys.exit(0)
    time.sleep(0.2)
print("allow_remote_desktop: no Remote desktop dialog with a Share that can be pressed", file=sys.stderr)
sys.exit(1)
