'''The desktop portal (xdg-desktop-portal) for the desktop tests: org.freedesktop.portal.Desktop
with GlobalShortcuts (version 1) and RemoteDesktop (version 2). Each call answers with a request
object at the path the real portal uses (/org/freedesktop/portal/desktop/request/SENDER/TOKEN,
from the caller's unique name and its handle_token) and emits Request.Response on it a moment
after the reply. Parameters: "bind_response" (0 bound, 1 the user cancelled, 2 failed),
"bound" (ids the desktop already holds, listed by ListShortcuts), "bind_empty" (true: BindShortcuts
answers with no shortcut, as Plasma 5.27 does while the user picks the key in System Settings,
and ShortcutsChanged lists the shortcut 300 ms later, as once the user has picked it), "trigger" (the trigger
description it reports), "start_response" (RemoteDesktop's Start: 0 allowed, 1 cancelled; a session selected with
persist_mode 2 gets the restore token "restore-token-1"), "shortcuts_silent" (true: GlobalShortcuts'
CreateSession is taken but never answered, as a desktop whose backend hangs).
RemoteDesktop's NotifyKeyboardKeysym calls are read back with GetMethodCalls. Tests emit Activated, Deactivated and ShortcutsChanged through dbusmock's
EmitSignal on the main object.'''

import dbus
from gi.repository import GLib

import dbusmock
from dbusmock.mockobject import DBusMockObject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
REMOTE_IFACE = 'org.freedesktop.portal.RemoteDesktop'
REQUEST_IFACE = 'org.freedesktop.portal.Request'
SYSTEM_BUS = False


def _path(kind, sender, token):
    return f'{MAIN_OBJ}/{kind}/{sender[1:].replace(".", "_")}/{token}'


def _shortcuts(mock, ids):
    return dbus.Array([dbus.Struct((shortcut_id, dbus.Dictionary({
        'description': dbus.String(mock.descriptions.get(shortcut_id, shortcut_id)),
        'trigger_description': dbus.String(mock.trigger),
    }, signature='sv'))) for shortcut_id in ids], signature='(sa{sv})')


def _answer(mock, sender, options, code, results):
    path = _path('request', sender, str(options.get('handle_token', 'untokened')))
    if path not in dbusmock.mockobject.objects:
        mock.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])

    def respond():
        dbusmock.mockobject.objects[path].EmitSignal(REQUEST_IFACE, 'Response', 'ua{sv}',
                                                     [dbus.UInt32(code), dbus.Dictionary(results, signature='sv')])
        return False
    GLib.timeout_add(50, respond)
    return dbus.ObjectPath(path)


def _create_session(mock, sender, options):
    session = _path('session', sender, str(options.get('session_handle_token', 'session')))
    return _answer(mock, sender, options, 0, {'session_handle': dbus.String(session)})


def _create_shortcuts_session(mock, sender, options):
    if not mock.shortcuts_silent:
        return _create_session(mock, sender, options)
    path = _path('request', sender, str(options.get('handle_token', 'untokened')))
    mock.AddObject(path, REQUEST_IFACE, {}, [('Close', '', '', '')])
    return dbus.ObjectPath(path)


def _list_shortcuts(mock, sender, session, options):
    return _answer(mock, sender, options, 0, {'shortcuts': _shortcuts(mock, mock.bound)})


def _bind_shortcuts(mock, sender, session, shortcuts, parent_window, options):
    if mock.bind_response != 0:
        return _answer(mock, sender, options, mock.bind_response, {})
    for shortcut_id, properties in shortcuts:
        mock.descriptions[str(shortcut_id)] = str(properties.get('description', ''))
        if str(shortcut_id) not in mock.bound:
            mock.bound.append(str(shortcut_id))
    if mock.bind_empty:
        def chosen():
            mock.EmitSignal(MAIN_IFACE, 'ShortcutsChanged', 'oa(sa{sv})',
                            [dbus.ObjectPath(session), _shortcuts(mock, mock.bound)])
            return False
        GLib.timeout_add(300, chosen)
        return _answer(mock, sender, options, 0, {'shortcuts': dbus.Array([], signature='(sa{sv})')})
    return _answer(mock, sender, options, 0, {'shortcuts': _shortcuts(mock, [str(s[0]) for s in shortcuts])})


def _select_devices(mock, sender, session, options):
    if int(options.get('persist_mode', 0)) == 2:
        mock.persisted.add(str(session))
    return _answer(mock, sender, options, 0, {})


def _start(mock, sender, session, parent_window, options):
    results = {'devices': dbus.UInt32(1)} if mock.start_response == 0 else {}
    if results and str(session) in mock.persisted:
        results['restore_token'] = dbus.String('restore-token-1')
    return _answer(mock, sender, options, mock.start_response, results)


def _notify_keyboard_keysym(mock, sender, session, options, keysym, state):
    return None


def _add_with_sender(mock, interface, name, in_sig, out_sig, implementation):
    '''A method that also gets the caller's unique name (dbusmock's own methods do not), logged
    like dbusmock's so GetMethodCalls lists it.'''
    mock.AddMethod(interface, name, in_sig, out_sig, '')

    def call(self, *args, **keywords):
        DBusMockObject.mock_method(self, interface, name, in_sig, *args)
        return implementation(self, keywords['sender'], *args)
    method = dbus.service.method(interface, out_signature=out_sig)(call)
    method.__name__ = name
    method._dbus_in_signature = in_sig
    method._dbus_args = [f'arg{i}' for i in range(1, len(dbus.Signature(in_sig)) + 1)]
    method._dbus_sender_keyword = 'sender'
    entry = mock.methods[interface][name]
    mock.methods[interface][name] = (entry[0], entry[1], entry[2], method)


def load(mock, parameters):
    mock.bind_response = int(parameters.get('bind_response', 0))
    mock.bound = list(parameters.get('bound', []))
    mock.bind_empty = bool(parameters.get('bind_empty', False))
    mock.trigger = str(parameters.get('trigger', 'Super+Space'))
    mock.descriptions = {}
    mock.start_response = int(parameters.get('start_response', 0))
    mock.persisted = set()
    mock.shortcuts_silent = bool(parameters.get('shortcuts_silent', False))
    mock.AddProperties(MAIN_IFACE, {'version': dbus.UInt32(1)})
    mock.AddProperties(REMOTE_IFACE, {'version': dbus.UInt32(2), 'AvailableDeviceTypes': dbus.UInt32(7)})
    _add_with_sender(mock, MAIN_IFACE, 'CreateSession', 'a{sv}', 'o', _create_shortcuts_session)
    _add_with_sender(mock, MAIN_IFACE, 'ListShortcuts', 'oa{sv}', 'o', _list_shortcuts)
    _add_with_sender(mock, MAIN_IFACE, 'BindShortcuts', 'oa(sa{sv})sa{sv}', 'o', _bind_shortcuts)
    _add_with_sender(mock, REMOTE_IFACE, 'CreateSession', 'a{sv}', 'o', _create_session)
    _add_with_sender(mock, REMOTE_IFACE, 'SelectDevices', 'oa{sv}', 'o', _select_devices)
    _add_with_sender(mock, REMOTE_IFACE, 'Start', 'osa{sv}', 'o', _start)
    _add_with_sender(mock, REMOTE_IFACE, 'NotifyKeyboardKeysym', 'oa{sv}iu', '', _notify_keyboard_keysym)
