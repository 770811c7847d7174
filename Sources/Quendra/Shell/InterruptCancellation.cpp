#include "Sources/Quendra/Shell/InterruptCancellation.hpp"

#include <csignal>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace quendra {

InterruptCancellation::InterruptCancellation() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // The watcher outlives this object when the process exits first; it holds its own copies.
    std::thread([signals, token = token_, received = signal_] {
        int number = 0;
        if (sigwait(&signals, &number) != 0) return;
        received->store(number);
        token.cancel();
        if (sigwait(&signals, &number) == 0) ::_exit(128 + number);
    }).detach();
}

}  // namespace quendra
