#pragma once
// The listening socket of the stand-in servers tests run: TCP on 127.0.0.1 at a port the system
// picks, so tests never meet a server of the machine or each other.
#include <string>

namespace loopback {

struct Listener {
    int fd = -1;  // the caller closes it
    int port = 0;
};

// Throws std::runtime_error naming `server` when no socket can be had.
Listener listenOnLoopback(const std::string& server);

}  // namespace loopback
