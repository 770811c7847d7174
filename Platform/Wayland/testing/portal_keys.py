#!/usr/bin/python3
# Keys pressed on the desktop as a user at its keyboard would press them, for the KDE desktop
# tests: a RemoteDesktop session of the desktop portal on the session bus (KDE asks nothing of an
# application outside a sandbox; it only shows a notice), whose keys KWin handles as any keyboard's,
# its global shortcuts too. Prints "ready" once the session has started; then takes commands, one
# a line on standard input: "press CODE" and "release CODE" (evdev key codes) each print "done:"
# and the command once the portal has taken it. It ends when standard input closes; an error ends
# it with status 1 and the reason.
import sys

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop"
KEYBOARD = 1
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
sender = bus.get_unique_name()[1:].replace(".", "_")
loop = GLib.MainLoop()
tokens = 0


def request(method, arguments):
    """Calls a portal method that answers through a Request object; returns its results."""
    global tokens
    tokens += 1
    token = "keys%d" % tokens
    answer = {}

    def responded(_connection, _sender, _path, _interface, _signal, parameters, *_):
        answer["response"], answer["results"] = parameters.unpack()
        loop.quit()

    path = "/org/freedesktop/portal/desktop/request/%s/%s" % (sender, token)
    subscription = bus.signal_subscribe(None, "org.freedesktop.portal.Request", "Response", path, None,
                                        Gio.DBusSignalFlags.NONE, responded)
    bus.call_sync(PORTAL, PORTAL_PATH, REMOTE_DESKTOP, method, arguments(GLib.Variant("s", token)), None,
                  Gio.DBusCallFlags.NONE, 30000, None)
    timeout = GLib.timeout_add_seconds(120, loop.quit)
    loop.run()
    GLib.source_remove(timeout)
    bus.signal_unsubscribe(subscription)
    if answer.get("response") != 0:
        raise RuntimeError("%s answered %s" % (method, answer.get("response", "nothing within 120 s")))
    return answer["results"]


def main():
    made = request("CreateSession", lambda token: GLib.Variant(
        "(a{sv})", ({"handle_token": token, "session_handle_token": GLib.Variant("s", "keys")},)))
    session = made["session_handle"]
    request("SelectDevices", lambda token: GLib.Variant(
        "(oa{sv})", (session, {"handle_token": token, "types": GLib.Variant("u", KEYBOARD)})))
    request("Start", lambda token: GLib.Variant("(osa{sv})", (session, "", {"handle_token": token})))
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if len(words) == 2 and words[0] in ("press", "release"):
            bus.call_sync(PORTAL, PORTAL_PATH, REMOTE_DESKTOP, "NotifyKeyboardKeycode",
                          GLib.Variant("(oa{sv}iu)", (session, {}, int(words[1]), 1 if words[0] == "press" else 0)),
                          None, Gio.DBusCallFlags.NONE, 30000, None)
            print("done: " + line.strip(), flush=True)


try:
    main()
except (GLib.Error, RuntimeError) as error:
    print("portal_keys: " + str(error), file=sys.stderr, flush=True)
    sys.exit(1)
