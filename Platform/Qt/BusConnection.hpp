#pragma once
// A D-Bus connection to the bus a test or a caller names by address, else to the usual one:
// each connection to an address gets a name used once, so two callers never share one. Private
// to the desktop backends: it includes QtDBus.
#include <QDBusConnection>
#include <string>

namespace qtdesktop {

// `busAddress` empty: `usual` (the session or the system bus).
QDBusConnection busConnection(const std::string& busAddress, QDBusConnection::BusType usual, const char* purpose);

}  // namespace qtdesktop
