/*
 * Changes the tones of a syllable sequence in place by the sandhi rules for bu, yi and runs of
 * third tones; bases and erhua flags stay as they are. Both versions settle bu and yi from left to
 * right first and raise third tones afterwards. The plain one treats the whole sequence as one
 * stretch. The one with word ranges raises tones inside each word, then looks once at each word
 * boundary, and uses the tags to leave some yi alone.
 */
#include "Velomir/TTS/Mandarin/MandarinToneSandhi.hpp"

#include <algorithm>
#include <optional>

namespace velomir {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;

// The tone of 一 before a syllable of `nextTone`.
int yiToneBefore(int nextTone) {
    if (nextTone >= 1 && nextTone <= 3) return 4;
    if (nextTone == 4) return 2;
    // Reached for a neutral syllable (5), before which yi keeps its first tone.
    return 1;
}

bool isBuBeforeFourth(const Syllable& syllable, const Syllable& next) {
    return syllable.base == "bu" && syllable.tone == 4 && next.tone == 4;
}

// Every maximal run of two or more third tones in [from, to) gets tone 2 but on its last syllable.
void raiseThirdToneRuns(std::vector<Syllable>& syllables, std::size_t from, std::size_t to) {
    // The header has no increment because the body moves i, by one or past a whole run.
    for (std::size_t i = from; i < to;) {
        if (syllables[i].tone != 3) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < to && syllables[end].tone == 3) ++end;
        // j + 1 < end spares the last syllable: tones 3 3 3 become 2 2 3, and a lone 3 stays.
        for (std::size_t j = i; j + 1 < end; ++j) syllables[j].tone = 2;
        i = end;
    }
}

}  // namespace

void MandarinToneSandhi::apply(std::vector<Syllable>& syllables) {
    if (syllables.size() < 2) return;
    // Only the left syllable of a pair is changed, so the right one still has its original tone
    // when it is looked at. In bu4 bu4 shi4 the first bu sees a fourth tone, then the second does,
    // giving 2 2 4.
    for (std::size_t i = 1; i < syllables.size(); ++i) {
        auto& before = syllables[i - 1];
        if (isBuBeforeFourth(before, syllables[i]))
            before.tone = 2;
        else if (before.base == "yi" && before.tone == 1)
            before.tone = yiToneBefore(syllables[i].tone);
    }
    raiseThirdToneRuns(syllables, 0, syllables.size());
}

void MandarinToneSandhiPOS::apply(std::vector<Syllable>& syllables, const std::vector<WordRange>& words,
                                  const std::vector<std::string>& tags) {
    const std::size_t n = syllables.size();
    if (n < 2) return;
    std::vector<WordRange> ranges;
    for (const auto& word : words) {
        // Both ends are cut to the syllable count, and the lower to the upper: with 4 syllables,
        // {3, 9} becomes {3, 4} and {5, 9} the empty {4, 4}. One range is kept per word, empty or
        // not, so its index still fits `tags`.
        const std::size_t upper = std::min(word.upperBound, n);
        ranges.push_back({std::min(word.lowerBound, upper), upper});
    }
    // Syllables outside all words stay without a value; where ranges overlap, the later word wins.
    std::vector<std::optional<std::size_t>> wordOf(n);
    for (std::size_t w = 0; w < ranges.size(); ++w)
        for (std::size_t i = ranges[w].lowerBound; i < ranges[w].upperBound; ++i) wordOf[i] = w;
    // True only for a word of exactly one syllable tagged "m"; its yi keeps tone 1. A word without
    // a tag, when `tags` is shorter than `words`, does not count as a numeral.
    const auto isOneSyllableNumeral = [&](std::size_t position) {
        const auto word = wordOf[position];
        return word && ranges[*word].upperBound - ranges[*word].lowerBound == 1 && *word < tags.size() &&
               tags[*word] == "m";
    };
    for (std::size_t j = 0; j + 1 < n; ++j) {
        auto& syllable = syllables[j];
        if (isBuBeforeFourth(syllable, syllables[j + 1])) {
            // Equal bases on both sides, as in shi4 bu4 shi4, keep bu in the fourth tone. Only the
            // bases are compared, and j > 0 guards the look back.
            const bool aNotA = j > 0 && syllables[j - 1].base == syllables[j + 1].base;
            if (!aNotA) syllable.tone = 2;
        } else if (syllable.base == "yi" && syllable.tone == 1 && !isOneSyllableNumeral(j)) {
            syllable.tone = yiToneBefore(syllables[j + 1].tone);
        }
    }
    for (const auto& range : ranges) raiseThirdToneRuns(syllables, range.lowerBound, range.upperBound);
    // Runs after the words are settled, so it sees tones already raised. Words 3 3 | 3 become 2 3
    // | 3 and then 2 2 | 3, but 3 | 3 3 becomes 3 | 2 3 and stays, as the second word no longer
    // starts with a third tone.
    for (std::size_t k = 1; k < ranges.size(); ++k) {
        const auto& previous = ranges[k - 1];
        const auto& current = ranges[k];
        // An empty range has no last or first syllable, and its bounds may be 0 or n, so the
        // indexing below would leave the vector.
        if (previous.lowerBound == previous.upperBound || current.lowerBound == current.upperBound) continue;
        auto& last = syllables[previous.upperBound - 1];
        if (last.tone == 3 && syllables[current.lowerBound].tone == 3) last.tone = 2;
    }
}

}  // namespace velomir
