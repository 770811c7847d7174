#pragma once
// Taking over from the earlier product, Varnolet, once per user: its settings
// ($XDG_CONFIG_HOME/Varnolet/defaults.json) are copied key by key, with their types, into ours
// where we have no value for a key, and its data folder ($XDG_DATA_HOME/Varnolet) becomes ours
// by a rename that never replaces an existing folder. The flag "migratedFromVarnolet" is stored
// before anything is copied, so a run that fails part-way is not repeated. Runs at launch before
// the application object exists; nothing is reported to the user, and the log says
// "migrated settings and data from Varnolet" only when a key was copied or the folder moved.
#include <filesystem>

namespace quendra {

class KeyValueStore;

namespace Migration {

inline constexpr const char* flagKey = "migratedFromVarnolet";

struct Places {
    std::filesystem::path oldDefaults;  // the earlier product's defaults.json
    std::filesystem::path oldData;      // its data folder
    std::filesystem::path newData;      // ours
    // The places under the user's folders now.
    static Places standard();
};

void migrateOnce(KeyValueStore& defaults, const Places& places);
// Over the standard user defaults and places.
void migrateOnce();

}  // namespace Migration
}  // namespace quendra
