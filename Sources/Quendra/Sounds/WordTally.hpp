#pragma once
// The running word count of one recording's live text. The bar shows only the last lines of a
// long dictation, so each live text is a window that begins with "…" once the earliest words
// have gone; the tally finds how far each window moved on from the one before, banks the words
// that scrolled off and never lets the count it shows go down. Main loop only; no lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct WordTally {
    int64_t banked = 0;             // tokens that scrolled out of the window so far
    int64_t shown = 0;              // the count last returned
    std::vector<std::string> previous;  // the normalized tokens of the window seen last

    // Takes the visible live text, banks what scrolled off, and gives the count to show.
    int64_t update(std::string_view visibleText);

    // The tokens of a window: without its leading "…" or "...", each non-blank character when
    // counted in characters, else each white-space piece that holds a letter or a number.
    static std::vector<std::string> tokens(std::string_view text, bool inCharacters);
    // How far the current window moved on from the previous one: the start in `previous` less
    // the start in `current` of their longest common run of at least min(sizes, minimumRun)
    // tokens (the smaller shift among equal lengths); nothing without such a run.
    static std::optional<int64_t> scrolledOff(const std::vector<std::string>& previous,
                                              const std::vector<std::string>& current, size_t minimumRun);

    bool operator==(const WordTally&) const = default;
};

}  // namespace quendra
