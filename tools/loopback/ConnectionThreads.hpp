#pragma once
// The threads of a stand-in server: one accepts on its loopback listener, polling every 50 ms
// so that it notices when to stop, and each accepted connection is served in a thread of its
// own and closed after. Accepted sockets are close-on-exec.
#include "tools/loopback/LoopbackListener.hpp"

#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace loopback {

class ConnectionThreads {
public:
    // Whether to go on accepting after `accepted` connections; asked before every wait.
    using Accepting = std::function<bool(std::size_t accepted)>;
    using Serve = std::function<void(int fd)>;

    // Takes over `listener`; `noDelay` turns Nagle's algorithm off on each connection.
    ConnectionThreads(Listener listener, Accepting accepting, Serve serve, bool noDelay = false);
    // join().
    ~ConnectionThreads();
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    // Waits for the accepting to end (`accepting` must now say no), then for every connection,
    // and closes the listener. Once; later calls do nothing.
    void join();

private:
    void acceptLoop();

    Listener listener_;
    Accepting accepting_;
    Serve serve_;
    bool noDelay_;
    std::mutex mutex_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
    bool joined_ = false;
};

}  // namespace loopback
