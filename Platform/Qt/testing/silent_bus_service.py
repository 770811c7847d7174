#!/usr/bin/python3
# A D-Bus service that never answers: it owns the name given second (a notification server's,
# logind's) on the bus whose address is given first, prints "ready", and then reads no message at
# all, so every call to it waits for its caller's time-out (a service that hangs, as a stuck one
# does).
import sys
import time

import dbus

bus = dbus.bus.BusConnection(sys.argv[1])
bus.request_name(sys.argv[2], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(600)
