#include "Platform/Qt/BusConnection.hpp"

#include <atomic>

namespace qtdesktop {

QDBusConnection busConnection(const std::string& busAddress, QDBusConnection::BusType usual, const char* purpose) {
    if (busAddress.empty())
        return usual == QDBusConnection::SystemBus ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
    static std::atomic<int> made{0};
    return QDBusConnection::connectToBus(QString::fromStdString(busAddress),
                                         QString("quendra-%1-%2").arg(purpose).arg(++made));
}

}  // namespace qtdesktop
