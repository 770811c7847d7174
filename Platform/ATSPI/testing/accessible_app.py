#!/usr/bin/python3
# What an application shows on the accessibility bus, for the desktop tests that look at another
# desktop's own windows (Plasma's shell): for the application named by the argument, a line
# "active: NAME" for each of its windows marked active, then "name: NAME" for each object with a
# name or text below its windows (at most 3,000 objects). Prints nothing for an application that is
# not there; ends within its 20 s limit.
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

Atspi.set_timeout(2000, 5000)
deadline = time.monotonic() + 20


def texts(node):
    found = [node.get_name() or ""]
    try:
        text = node.get_text_iface()
        if text:
            found.append(Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node)))
    except Exception:
        pass
    return [t for t in found if t]


def main():
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if not application or application.get_name() != sys.argv[1]:
            continue
        windows = [application.get_child_at_index(i) for i in range(application.get_child_count())]
        for window in windows:
            if window and window.get_state_set().contains(Atspi.StateType.ACTIVE):
                print("active: " + (window.get_name() or ""))
        waiting, looked = [w for w in windows if w], 0
        while waiting and looked < 3000 and time.monotonic() < deadline:
            node = waiting.pop(0)
            looked += 1
            for text in texts(node):
                print("name: " + text.replace("\n", " "))
            waiting.extend(c for c in (node.get_child_at_index(i) for i in range(node.get_child_count())) if c)


try:
    main()
except Exception as error:  # an application that went away while it was read
    print("error: %s" % error)
