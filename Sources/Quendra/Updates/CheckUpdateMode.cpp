#include "Sources/Quendra/Updates/CheckUpdateMode.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

#include <unistd.h>

namespace quendra {

int runCheckUpdateMode(const std::vector<std::string>&) {
    // A command-line mode changes no setting: an install number made for the request is kept in
    // memory for this run only.
    foundation::UserDefaults::SavesHeld held(foundation::UserDefaults::standard());
    try {
        const bool share = Settings::shared().shareUsageCounts.get();
        auto release = Updater::latestRelease(network::HTTPSession(), UserDefaultsStore::standard(), share);
        // Printed for a person to open: only an address updates may come from.
        if (auto problem = Updater::releaseProblem(release)) throw Updater::unusableRelease(*problem);
        const auto line = Updater::checkUpdateLine(Updater::appVersion(), release);
        foundation::writeAll(STDOUT_FILENO, unicode::replacingControlCharacters(line) + "\n");
        return 0;
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, unicode::replacingControlCharacters(error.what()) + "\n");
        return 1;
    }
}

}  // namespace quendra
