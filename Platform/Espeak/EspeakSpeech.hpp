#pragma once
// What espeak-ng makes of an utterance, as plain values: the samples and where each word
// begins. And the conversions between its numbers and ours: rate (words per minute from the
// utterance's 0 to 1, 0.5 its default), pitch, language tags, and its character positions
// (counted in code points from 1) as byte ranges of the UTF-8 text.
#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace espeakdesktop {

struct WordAt {
    avfoundation::SpokenWord word;
    size_t sample = 0;  // where it begins in the samples
};

struct Synthesis {
    std::vector<float> samples;  // mono
    double sampleRate = 22050;
    std::vector<WordAt> words;   // in order
};

int wordsPerMinute(float rate);
int espeakPitch(float pitchMultiplier);
// espeak-ng's language of a locale name: "de_AT.UTF-8" → "de-at"; empty for C and POSIX, with
// or without a codeset ("C.UTF-8"), and for an empty name.
std::string languageOfLocale(const std::string& localeName);
// "en-us" → "en-US", "de" → "de", "cmn-latn-pinyin" → "cmn-Latn-pinyin".
std::string languageTag(const std::string& espeakLanguage);
// A voice as espeak-ng lists it: its name and the languages it speaks, each with its priority
// for it (lower is preferred), its main language first.
struct ListedVoice {
    std::string name;
    std::vector<std::pair<int, std::string>> languages;  // espeak-ng's names ("en-us")
};
// The voices in the order readers choose from: each language's voices together, where espeak-ng
// lists the first of them, led by the language's default voice (the one giving the bare
// language, "en", the best priority; English (Great Britain) for English), then the others as
// listed. A reader that takes the first voice of a language gets its default voice.
std::vector<size_t> readingOrder(const std::vector<ListedVoice>& voices);
// The voice for `language` (espeak-ng's name, "en-us"): the one whose main language it is, else
// the default voice of its bare language; nothing when no voice speaks it.
std::optional<size_t> voiceFor(const std::vector<ListedVoice>& voices, const std::string& language);

// The bytes of `length` code points from code point `position` (1-based) of `text`.
avfoundation::SpokenWord byteRange(const std::string& text, int position, int length);

}  // namespace espeakdesktop
