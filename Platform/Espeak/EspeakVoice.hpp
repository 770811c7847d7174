#pragma once
// The system voice on espeak-ng: its installed voices, and an utterance spoken into an audio
// output (through a player, one buffer per word, so each word is announced when it begins to
// sound) or written to buffers. espeak-ng keeps one state per process, so one object at a time
// uses it, on a serial queue of its own; callers return at once.
#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"

#include <memory>

namespace foundation {
class MainLoop;
}

namespace espeakdesktop {

class EspeakVoice final : public avfoundation::SpeechSynthesizer {
public:
    // nullptr when espeak-ng or its voice data cannot be loaded. Speech plays on `output`.
    static std::unique_ptr<EspeakVoice> make(foundation::MainLoop& mainLoop, avfoundation::AudioOutput& output);
    ~EspeakVoice() override;  // stops speaking

    // Each language's voices together, its default voice first (English (Great Britain) for
    // English), so a reader taking a language's first voice gets the default one.
    std::vector<avfoundation::Voice> voices() const override;
    // The user's language from LC_ALL, LC_MESSAGES or LANG ("en-US"), English when none is set.
    std::string currentLanguageCode() const override;
    using SpeechSynthesizer::speak;
    void speak(const avfoundation::Utterance& utterance, std::function<void(bool finished)> completion,
               std::function<void(avfoundation::SpokenWord)> willSpeakWord) override;
    void stopSpeaking() override;
    bool isSpeaking() const override;
    void write(const avfoundation::Utterance& utterance, std::function<void(const avfoundation::AudioBuffer&)> onBuffer,
               std::function<void()> done) override;

    struct Impl;

private:
    explicit EspeakVoice(std::shared_ptr<Impl> impl);
    std::shared_ptr<Impl> impl_;
};

}  // namespace espeakdesktop
