#pragma once
// Reading what another process writes into a pipe (a clipboard transfer, a hand-over on standard
// input) to its end, bounded in size and in time: a writer that stalls, trickles or sends too
// much never holds the reader longer than its bounds say.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace foundation {

struct PipeReadBounds {
    size_t maximumBytes;
    std::chrono::milliseconds idle;   // the longest the writer may stay silent
    std::chrono::milliseconds whole;  // the longest the whole read may take
};

// The bytes up to the writer's end; none when the writer stays silent past `idle`, the end has not
// come within `whole`, a read fails or more than `maximumBytes` come.
std::optional<std::string> readPipeToEnd(int descriptor, const PipeReadBounds& bounds);

}  // namespace foundation
