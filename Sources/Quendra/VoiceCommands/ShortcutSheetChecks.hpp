#pragma once
// The check function of the shortcut sheet's self-test and its failure count, shared by the
// sheet's own groups and the listening and headset tip groups. Every value is compared in its
// printed form; a line starts with "ok" or "FAIL" and " shortcuts: " before the check's name.
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace quendra::ShortcutSheet {

struct Checks {
    int failures = 0;
    void text(const std::string& name, const std::string& got, const std::string& want);
    void flag(const std::string& name, bool got, bool want);
    // Lists print as ["a", "b"], as every suite prints them.
    void list(const std::string& name, const std::vector<std::string>& got, const std::vector<std::string>& want);
    void count(const std::string& name, size_t got, size_t want);
    // Notice states print as word-notices.json holds them.
    void state(const std::string& name, const WordNotices::State& got, const WordNotices::State& want);
};

}  // namespace quendra::ShortcutSheet
