/*
 * Turns a recognition result and its samples into scores: token pieces are joined into words, and
 * the samples are reduced to one loudness figure.
 */
#include "Sources/Quendra/Transcription/HeardScores.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Speed/WordCount.hpp"
#include "Velomir/ASR/ASRResult.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

constexpr std::string_view kWordStart = "\u2581";
constexpr double kSilence = -100;

}  // namespace

HeardScores HeardScores::from(const velomir::ASRResult& result, std::span<const float> samples) {
    HeardScores scores;
    // Without token timings the word list stays empty, while the overall confidence and the
    // loudness are still filled in.
    if (result.tokenTimings) scores.words = wordScores(*result.tokenTimings);
    scores.overall = static_cast<double>(result.confidence);
    scores.level = loudness(samples);
    return scores;
}

double HeardScores::loudness(std::span<const float> samples) {
    if (samples.empty()) return kSilence;
    double sum = 0;
    for (float sample : samples) sum += static_cast<double>(sample * sample);
    const double meanSquare = sum / static_cast<double>(samples.size());
    // Zero has no logarithm, so all-zero samples end here; the negated test also catches a NaN
    // mean. A mean square of 0.01 goes on to log10 = -2, then -200, then -20 dB.
    if (!(meanSquare > 0)) return kSilence;
    return std::round(100 * std::log10(meanSquare)) / 10;
}

std::vector<HeardScores::Word> HeardScores::wordScores(const std::vector<velomir::TokenTiming>& tokens) {
    std::vector<Word> words;
    for (const auto& token : tokens) {
        const std::string piece = unicode::replacingOccurrences(token.token, kWordStart, " ");
        const bool startsWord = piece.starts_with(' ') || words.empty();
        const std::string clean = unicode::trimmed(piece, U" \t");  // line breaks stay
        const double score = std::round(100 * static_cast<double>(token.confidence)) / 100;
        if (startsWord) {
            if (!clean.empty()) words.push_back({clean, score});
            continue;
        }
        words.back().word += clean;
        if (holdsLetterOrNumber(clean)) words.back().score = std::min(words.back().score, score);
    }
    return words;
}

}  // namespace quendra
