#!/usr/bin/env python3
# Gives the user's consent in the GNOME portal's "Remote desktop" dialog through the
# accessibility bus, as a person would: ticks "Allow remote interaction", then presses Share.
# Waits up to 20 s for the dialog; exits 0 once both were pressed, 1 when no dialog came.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find(node, role, name):
    try:
        if node.get_role_name() == role and node.get_name().replace("_", "").startswith(name):
            return node
        for i in range(node.get_child_count()):
            found = find(node.get_child_at_index(i), role, name)
            if found:
                return found
    except gi.repository.GLib.Error:
        pass
    return None


deadline = time.time() + 20
while time.time() < deadline:
    desktop = Atspi.get_desktop(0)
    box = find(desktop, "check box", "Allow remote interaction")
    share = find(desktop, "push button", "Share")
    if box and share:
        box.do_action(0)
        time.sleep(0.3)
        share.do_action(0)
        sys.exit(0)
    time.sleep(0.2)
sys.exit(1)
