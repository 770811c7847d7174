#pragma once
// The system voice: the installed voices, speaking an utterance aloud, stopping, and writing an
// utterance to audio buffers instead of the speakers. The Linux backend will use espeak-ng.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

namespace avfoundation {

struct Voice {
    std::string identifier;
    std::string name;
    std::string language;  // a language tag, "en-US"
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

class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    virtual std::vector<Voice> voices() const = 0;
    // `completion(finished)` runs on the main loop: true when spoken to the end, false when stopped.
    virtual void speak(const Utterance& utterance, std::function<void(bool finished)> completion) = 0;
    virtual void stopSpeaking() = 0;
    virtual bool isSpeaking() const = 0;
    // Synthesizes without playing; buffers, then `done`, arrive on the main loop.
    virtual void write(const Utterance& utterance, std::function<void(const AudioBuffer&)> onBuffer,
                       std::function<void()> done) = 0;
};

}  // namespace avfoundation
