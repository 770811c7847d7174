/*
 * Keeps one process-wide switch, atomic so threads may set and read it concurrently, that decides
 * how spoken text appears in log lines.
 */
#include "Velomir/TTS/Pocket/PocketTtsSynthesizerLog.hpp"

#include <atomic>

namespace velomir::PocketTtsSynthesizer {

namespace {
std::atomic<bool> spokenTextLogged{false};
}

void setLogsSpokenText(bool on) { spokenTextLogged = on; }
bool logsSpokenText() { return spokenTextLogged; }

std::string quotedForLog(std::string_view text) {
    if (spokenTextLogged) return "'" + std::string(text) + "'";
    // Counts bytes other than UTF-8 continuation bytes (10xxxxxx): "é", bytes C3 A9, counts once.
    std::size_t scalars = 0;
    for (const char byte : text)
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++scalars;
    return "<" + std::to_string(scalars) + " chars>";
}

}  // namespace velomir::PocketTtsSynthesizer
