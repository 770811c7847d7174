/*
 * Runs one accepting thread and a thread for each connection it takes. The acceptor starts in the
 * constructor and fills connections_ under mutex_; join() waits for it first, so the list is
 * complete when it is taken, then waits for the connections and closes the listener last.
 */
#include "tools/loopback/ConnectionThreads.hpp"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace loopback {

ConnectionThreads::ConnectionThreads(Listener listener, Accepting accepting, Serve serve, bool noDelay)
    : listener_(listener), accepting_(std::move(accepting)), serve_(std::move(serve)), noDelay_(noDelay) {
    // Started in the body, when each member the loop reads is already built.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

ConnectionThreads::~ConnectionThreads() { join(); }

void ConnectionThreads::acceptLoop() {
    std::size_t accepted = 0;
    while (accepting_(accepted)) {
        pollfd waiting{listener_.fd, POLLIN, 0};
        // A timeout or an error leads back to accepting_, so a stop is noticed within about 50 ms.
        if (::poll(&waiting, 1, 50) <= 0) continue;
        const int fd = ::accept4(listener_.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++accepted;
        if (noDelay_) {
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        }
        std::lock_guard lock(mutex_);
        connections_.emplace_back([this, fd] {
            serve_(fd);
            ::close(fd);
        });
    }
}

void ConnectionThreads::join() {
    if (joined_) return;
    joined_ = true;
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
    ::close(listener_.fd);
}

}  // namespace loopback
