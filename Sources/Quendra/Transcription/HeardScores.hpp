#pragma once
// How sure the recognizer was of one dictation: its overall confidence, the score of each word
// and the loudness of the audio. It travels with the text and is stored in every history line.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace foundation { class JSONWriter; }

namespace quendra {

struct HeardScores {
    struct Word {
        std::string word;  // as recognized, punctuation attached
        double score = 0;  // 0 to 1, two decimals
        bool operator==(const Word&) const = default;
    };

    double overall = 0;        // the recognizer's confidence, widened from single precision
    std::vector<Word> words;   // in spoken order
    double level = -100;       // loudness in dB relative to full scale, one decimal; -100 is silence
    bool dictionaryChanged = false;
    bool operator==(const HeardScores&) const = default;

    // Always all four members; each word with "word" and "score".
    void writeJSON(foundation::JSONWriter& writer) const;
    static HeardScores fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
