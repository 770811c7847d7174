#!/usr/bin/python3
# The GNOME desktop tests' look at the user's clipboard: mutter's own clipboard (its selection,
# whichever Wayland client owns it), read through mutter's remote-desktop API on the session bus,
# as GNOME's remote-desktop server reads it, never through a client of the test.
# At start it opens a remote-desktop session with the clipboard enabled and prints "ready". Its
# commands, one a line on standard input: "tap" taps Shift on the session's keyboard (a headless
# mutter gives the keyboard focus only once some keyboard has typed, as a user's always has; the
# keyboard's first key may come before mutter has added it, so a tap is tried again until the
# window in front says it has the focus); "paste" prints "clipboard: " and the text the clipboard
# holds ("clipboard: (nothing)" when it holds no text). It ends when standard input closes; an
# error ends it with status 1 and the reason.
import os
import select
import sys

from gi.repository import Gio, GLib

TEXT = "text/plain;charset=utf-8"
SHIFT = 0xFFE1
session_interface = "org.gnome.Mutter.RemoteDesktop.Session"
bus = Gio.bus_get_sync(Gio.BusType.SESSION)


def call(path, interface, method, arguments=None, reply=None):
    return bus.call_with_unix_fd_list_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, arguments,
                                           GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE,
                                           30000, None, None)


def read_clipboard(session):
    try:
        reply, fds = call(session, session_interface, "SelectionRead", GLib.Variant("(s)", (TEXT,)), "(h)")
    except GLib.Error as error:
        if "No selection owner" in error.message:
            return "(nothing)"
        raise
    fd = fds.get(reply.unpack()[0])
    data = b""
    try:
        while True:
            readable, _, _ = select.select([fd], [], [], 30)
            if not readable:
                raise TimeoutError("the clipboard's owner sent nothing within 30 s")
            piece = os.read(fd, 65536)
            if not piece:
                return data.decode("utf-8", "replace")
            data += piece
    finally:
        os.close(fd)


def main():
    reply, _ = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)")
    session = reply.unpack()[0]
    call(session, session_interface, "Start")
    call(session, session_interface, "EnableClipboard", GLib.Variant("(a{sv})", ({},)))
    print("ready", flush=True)
    try:
        for line in sys.stdin:
            if line.strip() == "tap":
                for pressed in (True, False):
                    call(session, session_interface, "NotifyKeyboardKeysym", GLib.Variant("(ub)", (SHIFT, pressed)))
            elif line.strip() == "paste":
                print("clipboard: " + read_clipboard(session), flush=True)
    finally:
        call(session, session_interface, "Stop")


try:
    main()
except (GLib.Error, TimeoutError) as error:
    print("gnome_clipboard: " + str(error), file=sys.stderr, flush=True)
    sys.exit(1)
