'''A tray host for the desktop tests: the StatusNotifierWatcher of the session bus, which
applications ask to show their StatusNotifierItem. It keeps the registered items (the
RegisteredStatusNotifierItems property) and announces each one, as a real host's watcher does;
the tests read the calls through dbusmock's org.freedesktop.DBus.Mock interface.'''

import dbus

BUS_NAME = 'org.kde.StatusNotifierWatcher'
MAIN_OBJ = '/StatusNotifierWatcher'
MAIN_IFACE = 'org.kde.StatusNotifierWatcher'
SYSTEM_BUS = False


def load(mock, parameters):
    mock.AddProperties(MAIN_IFACE, {
        'IsStatusNotifierHostRegistered': dbus.Boolean(True),
        'ProtocolVersion': dbus.Int32(0),
        'RegisteredStatusNotifierItems': dbus.Array([], signature='s'),
    })
    mock.AddMethods(MAIN_IFACE, [
        ('RegisterStatusNotifierItem', 's', '', '''
item = args[0]
items = list(self.Get('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems')) + [item]
self.Set('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems', dbus.Array(items, signature='s'))
self.EmitSignal('org.kde.StatusNotifierWatcher', 'StatusNotifierItemRegistered', 's', [item])
'''),
        ('RegisterStatusNotifierHost', 's', '', ''),
    ])
