/*
 * Collects a pipe's bytes until the writer closes it, polling before each read so that silence
 * ends in a timeout.
 */
#include "Platform/Foundation/PipeReading.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace foundation {

std::optional<std::string> readPipeToEnd(int descriptor, const PipeReadBounds& bounds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + bounds.whole;
    std::string got;
    char block[65536];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{descriptor, POLLIN, 0};
        // Waits for the shorter bound: with 600 ms left and idle 200 it waits 200, with 150 left
        // it waits 150.
        const int polled = poll(&ready, 1, int(std::min(left, bounds.idle).count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        const ssize_t count = read(descriptor, block, sizeof block);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count < 0) return std::nullopt;
        // End of input is the only successful exit; a writer that sent nothing gives an empty
        // string, not none.
        if (count == 0) return got;
        // Checked before appending, so exactly maximumBytes is still accepted.
        if (got.size() + size_t(count) > bounds.maximumBytes) return std::nullopt;
        got.append(block, size_t(count));
    }
}

}  // namespace foundation
