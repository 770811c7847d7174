#!/usr/bin/python3
# A GTK window for the accessibility tests holding one focused text field: "hello world" with
# "world" selected, with --text TEXT that text all selected, with --empty nothing in it, or with
# --password a password field holding "secret words". Prints "ready"
# on its standard output once the field has the keyboard focus with that selection, and then
# "text: " and the field's text at every change. The field's accessible description is
# "Message text".
import sys

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402

password = "--password" in sys.argv[1:]
empty = "--empty" in sys.argv[1:]
text = sys.argv[sys.argv.index("--text") + 1] if "--text" in sys.argv[1:-1] else None
window = Gtk.Window(title="Quendra accessibility test")
entry = Gtk.Entry()
if password:
    entry.set_visibility(False)
entry.set_text("" if empty else "secret words" if password else text or "hello world")
entry.get_accessible().set_description("Message text")
window.add(entry)
announced = False


def select_and_announce():
    global announced
    if not entry.has_focus():
        return True  # the window has no focus yet: look again
    if empty:
        pass
    elif text:
        entry.select_region(0, -1)
    else:
        entry.select_region(6, 11)
    if not announced:
        announced = True
        print("ready", flush=True)
    return False


def on_map(*_):
    # Without a window manager GDK gives the focus itself.
    window.present_with_time(Gtk.get_current_event_time())
    window.get_window().focus(Gtk.get_current_event_time())
    entry.grab_focus()
    GLib.timeout_add(50, select_and_announce)
    return False


def on_changed(*_):
    if announced:
        print("text: " + entry.get_text(), flush=True)


window.connect("map-event", on_map)
entry.connect("changed", on_changed)
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
