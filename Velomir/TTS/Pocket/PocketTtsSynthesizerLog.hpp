#pragma once
// The logger of the synthesis core's operations (category "PocketTtsSynthesizer"), and how its
// lines quote the text being spoken: in quotes while the package's switch is on (an
// application sets it from its own choice to log dictated text), else only its length.
#include "Velomir/Foundation/AppLogger.hpp"

#include <string>
#include <string_view>

namespace velomir::PocketTtsSynthesizer {

inline const AppLogger& logger() {
    static const AppLogger shared("PocketTtsSynthesizer");
    return shared;
}

// Off until set; read at every line.
void setLogsSpokenText(bool on);
bool logsSpokenText();
// "'<text>'" with the switch on, else "<n chars>" (n in Unicode scalars).
std::string quotedForLog(std::string_view text);

}  // namespace velomir::PocketTtsSynthesizer
