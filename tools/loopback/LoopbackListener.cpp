/*
 * Opens a TCP socket on the loopback address and reports the port the system chose, or throws
 * without leaving a descriptor open.
 */
#include "tools/loopback/LoopbackListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace loopback {

Listener listenOnLoopback(const std::string& server) {
    Listener listener;
    listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks for a free port; getsockname then writes the real one back into address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener.fd < 0 || ::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener.fd, 64) != 0 ||
        ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The caller gets no Listener when this throws, so the descriptor must be closed here.
        if (listener.fd >= 0) ::close(listener.fd);
        throw std::runtime_error(server + ": cannot listen on 127.0.0.1");
    }
    listener.port = ntohs(address.sin_port);
    return listener;
}

}  // namespace loopback
