/*
 * Builds the settings search index over an empty in-memory store and renders the items of one id
 * as text lines that suites can compare.
 */
#include "Sources/Quendra/SelfTest/SettingsIndexOfDefaults.hpp"

#include "Platform/Foundation/Folders.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsSearch.hpp"

#include <unistd.h>

namespace quendra::SelfTest {

std::vector<SettingsSearchItem> settingsIndexOfDefaults() {
    MemoryStore store;
    // A folder of its own that nothing writes to: the index reads the settings only.
    SideFiles files(foundation::Folders::temporary() / ("quendra-settings-index-" + std::to_string(::getpid())));
    Settings settings(store, files, [] { return false; });
    return SettingsSearchItem::makeIndex(settings);
}

// Builds a new index on each call and keeps its order. An id that no item has gives an empty list;
// an id shared by several items gives one line for each.
std::vector<std::string> settingsIndexLines(const std::string& id) {
    std::vector<std::string> lines;
    for (const auto& item : settingsIndexOfDefaults())
        if (item.id == id) lines.push_back(item.label + " " + std::string(foundation::rawValue(item.tab)));
    return lines;
}

}  // namespace quendra::SelfTest
