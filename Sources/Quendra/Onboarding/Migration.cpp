#include "Sources/Quendra/Onboarding/Migration.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>

#include <system_error>

#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra::Migration {
namespace {

// How many keys it copied.
int copyMissingKeys(KeyValueStore& defaults, const std::filesystem::path& oldDefaults) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(oldDefaults, error)) return 0;
    int copied = 0;
    // Read only: a store writes its file only when something is set in it.
    const foundation::UserDefaults old(oldDefaults);
    for (const std::string& key : old.keys()) {
        if (defaults.contains(key)) continue;
        if (auto value = old.object(key)) {
            defaults.set(*value, key);
            ++copied;
        }
    }
    return copied;
}

// Whether the folder moved.
bool moveDataFolder(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code error;
    if (!std::filesystem::is_directory(from, error) || std::filesystem::exists(to, error)) return false;
    std::filesystem::create_directories(to.parent_path(), error);
    // RENAME_NOREPLACE: a folder made in between is never replaced; a failure leaves both alone.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

Places Places::standard() {
    return {foundation::Folders::configuration() / "Varnolet" / "defaults.json",
            foundation::Folders::applicationSupport() / "Varnolet",
            foundation::Folders::applicationSupport() / "Quendra"};
}

void migrateOnce(KeyValueStore& defaults, const Places& places) {
    if (defaults.convertedBool(flagKey)) return;
    defaults.set(foundation::DefaultsValue(true), flagKey);
    const int copied = copyMissingKeys(defaults, places.oldDefaults);
    const bool moved = moveDataFolder(places.oldData, places.newData);
    // A home without the earlier product has nothing to take over: no line then.
    if (copied > 0 || moved) appLog("migrated settings and data from Varnolet");
}

void migrateOnce() { migrateOnce(UserDefaultsStore::standard(), Places::standard()); }

}  // namespace quendra::Migration
