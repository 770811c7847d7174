#pragma once
// Sound output and a system voice that play nothing but keep a record, and take the time real
// playback would take on the given main loop (a ManualRunLoop in tests). A wave player's current
// time runs on the given clock from play() to its duration; the output can be told to make
// players that never start (their time stays 0), or none at all (as with no sound server). A player's buffer lasts
// its duration divided by the rate, and so does a sound; the voice speaks `secondsPerCharacter`
// per character and reaches each word (a run without blanks) at its character's time. An output
// set to play at once (`Pace::atOnce`, as when no device plays what is written) finishes each
// sound and each player's buffer on the loop's next turn instead, in the same order.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"
#include "Platform/Foundation/TimerHandle.hpp"

namespace foundation {
class Clock;
class MainLoop;
}

namespace avfoundation {

struct PlayedBuffer {
    size_t sampleCount = 0;
    float rate = 1, pitch = 0;
    bool finished = false;  // played to the end, not dropped
    float volume = 1;
    bool operator==(const PlayedBuffer&) const = default;
};

class MemoryAudioOutput final : public AudioOutput {
public:
    explicit MemoryAudioOutput(foundation::MainLoop& loop);
    MemoryAudioOutput(foundation::MainLoop& loop, const foundation::Clock& clock);
    ~MemoryAudioOutput() override;
    using AudioOutput::playSound;
    void playSound(const AudioBuffer& sound, float volume, std::function<void(bool played)> finished) override;
    void stopSounds() override;
    std::unique_ptr<TimePitchPlayer> makePlayer() override;
    std::unique_ptr<WavePlayer> makeWavePlayer(std::span<const uint8_t> wave) override;

    enum class Pace { realTime, atOnce };
    // For what starts playing from then on.
    void setPace(Pace pace);
    enum class WavePlayers { starting, neverStarting, none };
    void setWavePlayers(WavePlayers kind) { wavePlayers_ = kind; }
    // Players made here fail start() with this reason (none: they start).
    void setPlayerStartFailure(std::optional<std::string> why);
    // The device changes: every player that asked to hear of it stops by itself, drops what it
    // had queued (logged as not finished, no completions) and is told on the loop.
    void changeDevice();
    struct Players;  // shared with the players, which may outlive the output
    struct PlayedWave {
        size_t sampleCount;
        float volume;
        bool operator==(const PlayedWave&) const = default;
    };
    // Every play() of the wave players made here, in order.
    std::vector<PlayedWave> playedWaves() const;
    struct WaveLog;  // shared with the players, which may outlive the output

    struct PlayedSound {
        AudioBuffer sound;
        float volume;
    };
    const std::vector<PlayedSound>& playedSounds() const { return sounds_; }
    // Everything the players made here have played or dropped, in order.
    const std::vector<PlayedBuffer>& playerLog() const { return *playerLog_; }

private:
    foundation::MainLoop& loop_;
    const foundation::Clock& clock_;
    WavePlayers wavePlayers_ = WavePlayers::starting;
    std::shared_ptr<WaveLog> waveLog_;
    std::shared_ptr<Players> players_;
    std::vector<PlayedSound> sounds_;
    struct PlayingSound;
    std::shared_ptr<std::vector<std::shared_ptr<PlayingSound>>> playing_ =
        std::make_shared<std::vector<std::shared_ptr<PlayingSound>>>();
    std::shared_ptr<std::vector<PlayedBuffer>> playerLog_ = std::make_shared<std::vector<PlayedBuffer>>();
};

class MemorySpeechSynthesizer final : public SpeechSynthesizer {
public:
    MemorySpeechSynthesizer(foundation::MainLoop& loop, std::vector<Voice> voices, double secondsPerCharacter = 0.05);
    ~MemorySpeechSynthesizer() override;
    std::vector<Voice> voices() const override { return voices_; }
    std::string currentLanguageCode() const override { return currentLanguage_; }
    void setCurrentLanguageCode(std::string language) { currentLanguage_ = std::move(language); }
    using SpeechSynthesizer::speak;
    void speak(const Utterance& utterance, std::function<void(bool finished)> completion,
               std::function<void(SpokenWord)> willSpeakWord) override;
    void stopSpeaking() override;
    bool isSpeaking() const override { return speaking_ != nullptr; }
    // Writes silence of the length the text would take, at 22 050 Hz, in buffers of 0.1 s.
    void write(const Utterance& utterance, std::function<void(const AudioBuffer&)> onBuffer,
               std::function<void()> done) override;
    const std::vector<Utterance>& spoken() const { return spoken_; }

private:
    struct Speaking;
    foundation::MainLoop& loop_;
    std::vector<Voice> voices_;
    std::string currentLanguage_ = "en-US";
    double secondsPerCharacter_;
    std::vector<Utterance> spoken_;
    std::shared_ptr<Speaking> speaking_;
};

}  // namespace avfoundation
