#pragma once
// The wake check's second chances and pause tests: a stretch too quiet to recognise is amplified
// and tried again, a stretch heard as one short word is tried again with the audio before it,
// and the end of a stretch may be a pause. Samples are 16 kHz mono floats at full scale +-1.
// Pure functions; the check decides when to call them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct QuietBoost {
    std::vector<float> samples;  // the amplified copy
    double peakDB = 0;           // the input's peak level
    float gain = 1;              // the factor applied
    double boostedPeakDB = 0;    // the peak level after the boost
};

// For a stretch peaking between -80 and -45 dB: the copy raised to a -20 dB peak, the gain at most
// 60; otherwise nothing.
std::optional<QuietBoost> boostQuietSpeech(const std::vector<float>& samples);

// One word of 4 characters or fewer, or the start of the phrase's letters, heard at -45 dB or
// louder: maybe a clipped wake phrase.
bool heardPartWord(std::string_view text, std::string_view phrase, double peakDB);

// The retried transcript counts as the wake phrase: it starts with the phrase, is at most one word
// longer, the stretch before did not hold the phrase already and a clear start says exactly the
// phrase's words.
bool partWordRetryWakes(const std::optional<std::string>& text, std::string_view phrase,
                        const std::vector<std::string>& others, const std::optional<std::string>& previous);

// The last 120 ms are 20 dB or more below the loudest 20 ms frame before them (above -60 dB).
bool endsInPause(const std::vector<float>& samples);

// Before a pause, the text is the phrase alone (or only loosely heard).
bool wakeAloneBeforePause(std::string_view text, std::string_view phrase, const std::vector<std::string>& others,
                          bool pause);

}  // namespace quendra
