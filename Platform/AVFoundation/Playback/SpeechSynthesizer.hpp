#pragma once
// The system voice: the installed voices, speaking an utterance aloud, stopping, and writing an
// utterance to audio buffers instead of the speakers. The Linux backend is espeak-ng's
// (Platform/Espeak), played through the desktop's audio output.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

namespace avfoundation {

struct Voice {
    enum class Quality { standard = 1, enhanced = 2, premium = 3 };
    std::string identifier;
    std::string name;
    std::string language;  // a language tag, "en-US"
    Quality quality = Quality::standard;
    bool isNovelty = false;  // a voice for fun (whispers, robots), never chosen for reading
    bool operator==(const Voice&) const = default;
};

struct Utterance {
    std::string text;
    std::optional<std::string> voiceIdentifier;  // none: the voice of the user's language
    float rate = 0.5f;                           // 0 slowest, 1 fastest
    float pitchMultiplier = 1.0f;
    float volume = 1.0f;
    bool operator==(const Utterance&) const = default;
};

// A word about to be spoken: its place in the utterance's text, in bytes.
struct SpokenWord {
    size_t offset = 0, length = 0;
    bool operator==(const SpokenWord&) const = default;
};

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    virtual std::vector<Voice> voices() const = 0;
    // The language the voice speaks when an utterance names no voice, as a tag ("en-US").
    virtual std::string currentLanguageCode() const = 0;
    // `completion(finished)` runs on the main loop: true when spoken to the end, false when
    // stopped. `willSpeakWord` runs on the main loop as each word begins to sound, in order.
    virtual void speak(const Utterance& utterance, std::function<void(bool finished)> completion,
                       std::function<void(SpokenWord)> willSpeakWord) = 0;
    void speak(const Utterance& utterance, std::function<void(bool finished)> completion) {
        speak(utterance, std::move(completion), {});
    }
    virtual void stopSpeaking() = 0;
    virtual bool isSpeaking() const = 0;
    // Synthesizes without playing; buffers, then `done`, arrive on the main loop.
    virtual void write(const Utterance& utterance, std::function<void(const AudioBuffer&)> onBuffer,
                       std::function<void()> done) = 0;
};

}  // namespace avfoundation
