#!/usr/bin/python3
# A GTK window for the GNOME and KDE desktop tests with one empty text field that has the focus
# inside it: prints "ready" once mapped (a headless compositor gives no keyboard focus before
# some keyboard exists) and "focused" whenever the window gets the keyboard focus ("unfocused" when
# it loses it, the compositor's wl_keyboard.leave), then "text: "
# and the field's text at every change, and "control: " and the key's name for every key pressed
# with Control held (a paste key would be one). A line "copy TEXT" on its standard input copies
# TEXT to the desktop's clipboard as a copy in this window would (the compositor takes it only
# while the window has the keyboard focus).
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

window = Gtk.Window(title="Quendra typing test")
entry = Gtk.Entry()
window.add(entry)
window.set_default_size(400, 80)
clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)


def on_map(*_):
    entry.grab_focus()
    print("ready", flush=True)
    return False


def on_key(_, event):
    if event.state & Gdk.ModifierType.CONTROL_MASK:
        print("control: " + (Gdk.keyval_name(event.keyval) or "?"), flush=True)
    return False


def on_command(channel, _):
    line = channel.readline()
    if not line:
        return False
    command = line.rstrip("\n")
    if command.startswith("copy "):
        clipboard.set_text(command[5:], -1)
    return True


window.connect("map-event", on_map)
window.connect("key-press-event", on_key)
window.connect("focus-in-event", lambda *_: print("focused", flush=True))
window.connect("focus-out-event", lambda *_: print("unfocused", flush=True))
entry.connect("changed", lambda *_: print("text: " + entry.get_text(), flush=True))
window.connect("destroy", Gtk.main_quit)
GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_command)
window.show_all()
Gtk.main()
