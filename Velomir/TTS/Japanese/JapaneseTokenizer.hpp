#pragma once
// Segments Japanese text with a MeCab-format dictionary: a lattice over the UTF-8 bytes, with a
// node for every system word starting at a reachable character and, where the character's class
// says so, for unknown words made of runs of one category; each node keeps its cheapest
// predecessor (word cost plus connection cost) and the cheapest path to the end is the result.
// Whitespace belongs to no word: the words on both sides of it connect directly. Per-call state
// only; any number of calls may run at once.
#include "Velomir/TTS/Japanese/JapaneseMecabDictionary.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velomir {

class JapaneseTokenizer {
public:
    struct Word {
        std::string surface;
        std::string pron;  // field 2 of the feature string; empty for unknown words
        std::string kana;  // field 3
        int64_t charType = 0;  // the default category of the word's first character
        bool isUnknown = false;
        bool operator==(const Word&) const = default;
    };

    explicit JapaneseTokenizer(std::shared_ptr<const JapaneseMecabDictionary> dictionary)
        : dictionary_(std::move(dictionary)) {}

    // Empty when the text is empty, only whitespace, or cannot be segmented to its end.
    std::vector<Word> tokenize(std::string_view text) const;

private:
    std::shared_ptr<const JapaneseMecabDictionary> dictionary_;
};

}  // namespace velomir
