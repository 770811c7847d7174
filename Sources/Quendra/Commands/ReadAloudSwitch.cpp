/*
 * Passes a switch request to the one installed handler, or else writes the shared settings itself
 * and logs the source.
 */
#include "Sources/Quendra/Commands/ReadAloudSwitch.hpp"

#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <string>

namespace quendra::ReadAloudSwitch {
namespace {

Handler& installed() {
    // Built on first use, so a caller finds a valid, empty handler before anything is installed.
    static Handler handler;
    return handler;
}

void switchPlainly(bool on, std::string_view source) {
    Settings& settings = Settings::shared();
    if (on) {
        settings.readAloud = true;
    } else {
        // Both flags are tested first, so a repeated switch-off assigns nothing.
        if (settings.readAloudPending) settings.readAloudPending = false;
        if (settings.readAloud) settings.readAloud = false;
    }
    appLog(std::string(on ? "read aloud on (" : "read aloud off (") + std::string(source) + ")");
}

}  // namespace

void apply(bool on, std::string_view source) {
    if (installed()) installed()(on, source);
    else switchPlainly(on, source);
}

void install(Handler handler) { installed() = std::move(handler); }

}  // namespace quendra::ReadAloudSwitch
