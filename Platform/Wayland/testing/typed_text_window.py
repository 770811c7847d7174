#!/usr/bin/env python3
# A GTK window for the GNOME and KDE desktop tests with one empty text field that has the focus
# inside it: prints "ready" once mapped (a headless compositor gives no keyboard focus before
# some keyboard exists), then "text: " and the field's text at every change, and "control: "
# and the key's name for every key pressed with Control held (a paste key would be one).
import gi

gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

window = Gtk.Window(title="Quendra typing test")
entry = Gtk.Entry()
window.add(entry)
window.set_default_size(400, 80)


def on_map(*_):
    entry.grab_focus()
    print("ready", flush=True)
    return False


def on_key(_, event):
    if event.state & Gdk.ModifierType.CONTROL_MASK:
        print("control: " + (Gdk.keyval_name(event.keyval) or "?"), flush=True)
    return False


window.connect("map-event", on_map)
window.connect("key-press-event", on_key)
entry.connect("changed", lambda *_: print("text: " + entry.get_text(), flush=True))
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
