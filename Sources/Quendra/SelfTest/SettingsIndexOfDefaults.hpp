#pragma once
// The settings search index as a fresh install builds it, for the suites that check what the
// search finds: default settings held in memory, no setting or file touched.
#include <string>
#include <vector>

namespace quendra {
struct SettingsSearchItem;
}

namespace quendra::SelfTest {

std::vector<SettingsSearchItem> settingsIndexOfDefaults();
// The index items with that id, each as its label, one blank and its page's raw value.
std::vector<std::string> settingsIndexLines(const std::string& id);

}  // namespace quendra::SelfTest
