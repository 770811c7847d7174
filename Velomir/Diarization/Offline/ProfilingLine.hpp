#pragma once
// The stages' timing lines on standard error, whatever the logging settings.
#include "Velomir/Foundation/AppLogger.hpp"

#include <string>

namespace velomir {

// Writes "[Profiling] <line>\n" to standard error in one write; a failed write is logged as a
// warning through `logger`.
void writeProfilingLine(const std::string& line, const AppLogger& logger);

}  // namespace velomir
