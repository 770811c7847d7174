#!/usr/bin/python3
# A notification server that never answers: it owns org.freedesktop.Notifications on the bus
# whose address is its argument, prints "ready", and then reads no message at all, so every
# call to it waits for its caller's time-out (a server that hangs, as a stuck one does).
import sys
import time

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
bus.request_name("org.freedesktop.Notifications", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(600)
