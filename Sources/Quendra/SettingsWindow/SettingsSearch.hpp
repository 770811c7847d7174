#pragma once
// The settings search: a fixed index naming every setting the search finds (its text, page,
// folded section, further words, and whether it is one row to scroll to and light up), matched
// word by word. A query word matches when it begins a word of the entry's label, page title,
// keywords or fold title; label hits come first, then page order, then index order. Pure.
#include "Sources/Quendra/SettingsWindow/SettingsDisclosure.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra {

class Settings;

struct SettingsSearchItem {
    std::string id;  // for an anchored entry also the anchor id of its row
    std::string label;
    SettingsTab tab = SettingsTab::general;
    std::optional<SettingsDisclosure> disclosure;
    std::string keywords;  // separated by blanks
    bool anchored = true;  // false: the entry stands for its whole page
    bool operator==(const SettingsSearchItem&) const = default;

    // The index: the fixed entries and one per voice command the Voice Commands page lists, named
    // with the command word in force now (the window builds it once, at its first search).
    static std::vector<SettingsSearchItem> makeIndex(const Settings& settings);
    // Lower-cased (every script, whatever the locale) and split at every character that is no
    // letter, mark or number; empty pieces dropped, nothing else folded.
    static std::vector<std::string> words(const std::string& text);
    // Whether every query word begins some word of the entry's searchable text.
    bool matches(const std::vector<std::string>& queryWords) const;
    // The matching entries of `index` in ranked order; none for a query without words.
    static std::vector<SettingsSearchItem> search(const std::string& query, const std::vector<SettingsSearchItem>& index);

    // The caption of a result: the page title, then " › " and the fold's title for a folded entry.
    std::string caption() const;
};

}  // namespace quendra
