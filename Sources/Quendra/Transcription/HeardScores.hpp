#pragma once
// How sure the recognizer was of one dictation: its overall confidence, the score of each word
// and the loudness of the audio. It travels with the text and is stored in every history line.
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <vector>

namespace foundation { class JSONWriter; }
namespace velomir {
struct ASRResult;
struct TokenTiming;
}  // namespace velomir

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

    // The scores of a recognition result and the samples it came from.
    static HeardScores from(const velomir::ASRResult& result, std::span<const float> samples);
    // Token pieces joined into words; a word is as sure as its least sure token that holds a
    // letter or a digit (punctuation pieces do not lower it).
    static std::vector<Word> wordScores(const std::vector<velomir::TokenTiming>& tokens);
    // Mean square of the samples in dB, one decimal; -100 for none or silence.
    static double loudness(std::span<const float> samples);

    // Always all four members; each word with "word" and "score".
    void writeJSON(foundation::JSONWriter& writer) const;
    static HeardScores fromJSON(const nlohmann::json& object);  // throws JSONReadError
};

}  // namespace quendra
