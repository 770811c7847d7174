#pragma once
// Plays one natural-voice read through a `VoiceOutput`: buffers of 24 kHz samples come in as
// the voice makes them (some marked as the start of a sentence), and `onDone` runs once when
// everything scheduled has played. The speed rises to `speed` only while enough audio waits; a
// watchdog every 0.25 s restarts an output that stopped and skips audio that does not play;
// after a device change the output restarts from the start of the sentence that was cut, so no
// word is lost. Main loop only; completions and the watchdog hold the player weakly.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/TimerHandle.hpp"

namespace foundation {
class Clock;
class MainLoop;
}  // namespace foundation

namespace quendra {

class VoiceOutput;

class VoicePlayer {
public:
    static constexpr double sampleRate = 24000;
    static constexpr double watchdogSeconds = 0.25;

    struct Pending {
        std::vector<float> samples;
        double seconds = 0;
        std::function<void()> played;  // run once when played (or skipped)
        int piece = 0;                 // the sentence it belongs to
    };
    struct Played {
        int id = 0;
        Pending buffer;
        double at = 0;  // monotonic seconds when it finished
    };
    using Log = std::function<void(const std::string&)>;

    // Installs itself as the output's `interrupted`. `log` defaults to the application log.
    VoicePlayer(VoiceOutput& output, foundation::MainLoop& mainLoop, const foundation::Clock& clock, Log log = {});
    ~VoicePlayer();
    VoicePlayer(const VoicePlayer&) = delete;
    VoicePlayer& operator=(const VoicePlayer&) = delete;

    // Starts a read; throws the output's start error (no watchdog then).
    void begin(std::function<void()> onDone);
    // An empty buffer is ignored and takes no id.
    void schedule(std::vector<float> samples, std::function<void()> played, bool startsSentence);
    // Ends the read at once; `onDone` is not called.
    void stop();
    // Ends the read when everything was scheduled and has played.
    void finishIfDone();
    // One watchdog tick (the timer calls it; tests call it on their clock).
    void checkProgress();

    bool reading() const { return static_cast<bool>(onDone_); }
    double waitingSeconds() const { return waitingSeconds_; }
    // When the first buffer of the read was scheduled (monotonic seconds).
    std::optional<double> firstScheduled() const { return firstScheduled_; }

    bool allScheduled = false;  // set by the caller after its last buffer
    double speed = 1.0;         // set before begin()

private:
    void bufferPlayed(int id, long long run, long long epoch);
    void hand(int id, const std::vector<float>& samples);
    void applyRate();
    void restartOutput();
    void restartWithReplay();
    void replayCutSentence();
    void outputInterrupted();
    void cancelWatchdog();
    double now() const;

    VoiceOutput& output_;
    foundation::MainLoop& mainLoop_;
    const foundation::Clock& clock_;
    Log log_;
    std::map<int, Pending> pending_;
    std::vector<Played> history_;  // the current and the previous sentence, in the order they finished
    int piece_ = 0;
    std::optional<double> lastRestart_;
    int nextID_ = 0;
    long long run_ = 0, epoch_ = 0;
    std::function<void()> onDone_;
    double waitingSeconds_ = 0;
    double lastProgress_ = 0;
    std::optional<double> restartedAt_;
    foundation::TimerHandle watchdog_;
    std::optional<double> firstScheduled_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quendra
