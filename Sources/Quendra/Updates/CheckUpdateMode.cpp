#include "Sources/Quendra/Updates/CheckUpdateMode.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Network/HTTPSession.hpp"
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
        foundation::writeAll(STDOUT_FILENO, Updater::checkUpdateLine(Updater::appVersion(), release) + "\n");
        return 0;
    } catch (const std::exception& error) {
        foundation::writeAll(STDERR_FILENO, std::string(error.what()) + "\n");
        return 1;
    }
}

}  // namespace quendra
