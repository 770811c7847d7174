/*
 * Judges a stretch of audio or its transcript for the wake check: whether to amplify it, whether
 * it may be a clipped wake phrase, whether a retry counts, and whether it ends in a pause. The
 * functions share no state, only the thresholds below, and work on the levels of the samples or on
 * the words of the text.
 */
#include "Sources/Quendra/Hotkey/WakeRetries.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"
#include "Sources/Quendra/Vocabulary/WakePhraseStart.hpp"

#include <algorithm>
#include <cmath>

namespace quendra {
namespace {

// Splits the two retries by level: below it a stretch may be boosted, from it upwards it may count
// as a part word.
constexpr double kQuietBelowDB = -45;
constexpr float kSilentPeak = 0.0001f;
constexpr float kBoostedPeak = 0.1f;
constexpr float kMostGain = 60;
constexpr size_t kPauseFrame = 320;     // 20 ms
constexpr size_t kPauseFrames = 6;      // 120 ms
// Seven frames: the six of the pause and at least one before them to compare with.
constexpr size_t kLeastPauseSamples = 2240;
constexpr double kPauseDropDB = 20;
constexpr double kSpeechAboveDB = -60;

}  // namespace

std::optional<QuietBoost> boostQuietSpeech(const std::vector<float>& samples) {
    if (samples.empty()) return std::nullopt;
    float peak = 0;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    // The floor keeps the logarithm finite for a stretch of zeros.
    const double peakDB = 20 * std::log10(std::max(double(peak), 1e-9));
    if (!(peakDB < kQuietBelowDB && peak > kSilentPeak)) return std::nullopt;
    QuietBoost boost;
    boost.peakDB = peakDB;
    // A peak of 0.00316 gets 0.1 / 0.00316, about 31.6; a peak of 0.0005 would need 200 and is
    // held at 60.
    boost.gain = std::min(kBoostedPeak / peak, kMostGain);
    boost.samples.reserve(samples.size());
    for (float sample : samples) boost.samples.push_back(sample * boost.gain);
    boost.boostedPeakDB = 20 * std::log10(double(peak) * double(boost.gain));
    return boost;
}

bool heardPartWord(std::string_view text, std::string_view phrase, double peakDB) {
    auto words = phraseWords(text);
    if (words.size() != 1 || peakDB < kQuietBelowDB) return false;
    const size_t length = unicode::characterCount(words[0]);
    if (length <= 4) return true;
    const std::string letters = phraseLetters(phrase);
    // The length test leaves out the complete phrase: "heyquen" is part of "heyquenny", but
    // "heyquenny" itself is not.
    return letters.starts_with(words[0]) && length < unicode::characterCount(letters);
}

bool partWordRetryWakes(const std::optional<std::string>& text, std::string_view phrase,
                        const std::vector<std::string>& others, const std::optional<std::string>& previous) {
    if (!text) return false;
    const PhraseStart start = startsWithPhrase(*text, phrase, others);
    if (start == PhraseStart::none) return false;
    // If the earlier stretch already held the phrase, the retry merely heard it again.
    if (previous && !spotPhrase(*previous, phrase, kAnyStartWord).empty()) return false;
    const auto words = phraseWords(*text);
    const auto wanted = phraseWords(phrase);
    if (words.size() > wanted.size() + 1) return false;  // three words is talk
    if (start == PhraseStart::loose) return true;
    // The size test comes first so that the comparison never reads past the end of the
    // transcript's words.
    return words.size() >= wanted.size() && std::equal(wanted.begin(), wanted.end(), words.begin());
}

bool endsInPause(const std::vector<float>& samples) {
    if (samples.size() < kLeastPauseSamples) return false;
    std::vector<double> levels;
    // A rest shorter than 320 samples is left out, so the tail can end up to 319 samples before
    // the audio does.
    for (size_t at = 0; at + kPauseFrame <= samples.size(); at += kPauseFrame) {
        double sum = 0;
        for (size_t i = at; i < at + kPauseFrame; ++i) sum += double(samples[i]) * double(samples[i]);
        levels.push_back(10 * std::log10(std::max(sum / kPauseFrame, 1e-14)));
    }
    // The length check at the top guarantees seven levels or more, so the range before the tail is
    // never empty.
    const auto tail = levels.end() - static_cast<std::ptrdiff_t>(kPauseFrames);
    const double reference = *std::max_element(levels.begin(), tail);
    if (reference <= kSpeechAboveDB) return false;
    // Each of the six frames must be quiet: with a reference of -10 dB, one frame at -29 dB is
    // enough to say no.
    return std::all_of(tail, levels.end(), [&](double level) { return level <= reference - kPauseDropDB; });
}

bool wakeAloneBeforePause(std::string_view text, std::string_view phrase, const std::vector<std::string>& others,
                          bool pause) {
    if (!pause) return false;
    switch (startsWithPhrase(text, phrase, others)) {
    case PhraseStart::loose: return true;
    case PhraseStart::none: return false;
    case PhraseStart::clear: return joinedWords(text) == joinedWords(phrase);
    }
    return false;
}

}  // namespace quendra
