#!/usr/bin/python3
# A GTK window for the GNOME and KDE desktop tests with one text field that has the focus inside
# it, in GTK 3 or, with --gtk 4, GTK 4 (whose accessibility differs: GNOME's own Text Editor,
# Console and Files are GTK 4); --text TEXT puts TEXT in the field with the caret at its end
# (empty otherwise). Prints "ready" once mapped (a headless compositor gives no keyboard focus
# before some keyboard exists) and "focused" whenever the window gets the keyboard focus
# ("unfocused" when it loses it, the compositor's wl_keyboard.leave), then "text: " and the
# field's text at every change, and "control: " and the key's name for every key pressed with
# Control held (a paste key would be one). A line "copy TEXT" on its standard input copies TEXT to
# the desktop's clipboard as a copy in this window would (the compositor takes it only while the
# window has the keyboard focus).
import sys

import gi

arguments = sys.argv[1:]
gtk4 = "--gtk" in arguments[:-1] and arguments[arguments.index("--gtk") + 1] == "4"
initial = arguments[arguments.index("--text") + 1] if "--text" in arguments[:-1] else ""
gi.require_version("Gtk", "4.0" if gtk4 else "3.0")
gi.require_version("Gdk", "4.0" if gtk4 else "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def report(line):
    print(line, flush=True)


def on_command(channel, _, copy):
    line = channel.readline()
    if not line:
        return False
    command = line.rstrip("\n")
    if command.startswith("copy "):
        copy(command[5:])
    return True


def control_key(keyval, state):
    if state & Gdk.ModifierType.CONTROL_MASK:
        report("control: " + (Gdk.keyval_name(keyval) or "?"))


entry = Gtk.Entry()
entry.set_text(initial)
entry.connect("changed", lambda *_: report("text: " + entry.get_text()))
window = Gtk.Window(title="Quendra typing test")
window.set_default_size(400, 80)
loop = GLib.MainLoop()
window.connect("destroy", lambda *_: loop.quit())


def put_caret_at_end():
    entry.grab_focus()
    entry.set_position(-1)
    return False


if gtk4:
    window.set_child(entry)
    clipboard = Gdk.Display.get_default().get_clipboard()

    def copy(text):
        clipboard.set_content(Gdk.ContentProvider.new_for_bytes("text/plain;charset=utf-8",
                                                                GLib.Bytes.new(text.encode())))

    keys = Gtk.EventControllerKey()
    keys.set_propagation_phase(Gtk.PropagationPhase.CAPTURE)
    keys.connect("key-pressed", lambda _, keyval, code, state: control_key(keyval, state) or False)
    window.add_controller(keys)
    window.connect("notify::is-active", lambda *_: report("focused" if window.is_active() else "unfocused"))

    def on_map(*_):
        put_caret_at_end()
        report("ready")

    window.connect("map", on_map)
    window.connect("close-request", lambda *_: loop.quit() or False)
    window.present()
else:
    window.add(entry)
    clipboard = Gtk.Clipboard.get(Gdk.SELECTION_CLIPBOARD)

    def copy(text):
        clipboard.set_text(text, -1)

    def on_map(*_):
        put_caret_at_end()
        report("ready")
        return False

    window.connect("map-event", on_map)
    window.connect("key-press-event", lambda _, event: control_key(event.keyval, event.state) or False)
    window.connect("focus-in-event", lambda *_: report("focused"))
    window.connect("focus-out-event", lambda *_: report("unfocused"))
    window.show_all()

GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.IO_IN | GLib.IO_HUP, on_command, copy)
loop.run()
