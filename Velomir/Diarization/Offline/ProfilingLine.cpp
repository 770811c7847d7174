/*
 * Sends a timing line straight to the standard error descriptor.
 */
#include "Velomir/Diarization/Offline/ProfilingLine.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace velomir {

void writeProfilingLine(const std::string& line, const AppLogger& logger) {
    const std::string text = "[Profiling] " + line + "\n";
    std::size_t written = 0;
    // After a partial write the loop goes on from the first unsent byte. An interrupted call is
    // repeated unchanged, and a result of 0 ends the loop like an error.
    while (written < text.size()) {
        const ssize_t result = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
        if (result < 0 && errno == EINTR) continue;
        if (result <= 0) {
            logger.warning(std::string("Failed to write profiling log: ") + std::strerror(errno));
            return;
        }
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace velomir
