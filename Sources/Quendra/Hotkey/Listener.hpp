#pragma once
// The always-on wake-phrase listener: its worker takes 256 ms chunks in order, runs the voice
// detector on each, lets the wake segmenter cut stretches of speech and checks each stretch for
// the wake phrase, acting through the owner's closures and logging one line per outcome. The
// statics are the decisions its checks share.
//
// Live, the listener keeps its own microphone open (ListenerInput) and runs its worker on a
// thread of its own (ListenerLive.cpp). The owner's closures then run on the owner's main loop:
// the worker posts each call there and waits for it, and a stop gives up that wait, so a stop
// never waits on a worker that waits on the main loop. `lock` guards what the dictation reads
// of the last wake and the spans of speech; it is never held across a wait, a call or a log line.
#include "Platform/Foundation/Channel.hpp"
#include "Sources/Quendra/Capture/InputDevices.hpp"
#include "Sources/Quendra/Hotkey/WakeAudio.hpp"
#include "Sources/Quendra/Hotkey/WakeSegmenter.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"
#include "Sources/Quendra/Transcription/SpeechSpans.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace coreaudio {
class AudioHardware;
}
namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class ListenerInput;

class Listener {
public:
    using Chunks = foundation::Channel<std::vector<float>>;

    // A listener for the file and soak runs: no microphone, and the owner's closures run on the
    // worker's thread.
    Listener();
    // A live listener on the hardware's microphones, whose owner lives on the dispatcher's main loop.
    Listener(coreaudio::AudioHardware& hardware, foundation::Dispatcher& dispatcher);
    ~Listener();  // stops
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // What the voice detector says of one chunk.
    struct DetectorStep {
        bool started = false, ended = false;
        float probability = 0;
    };
    // One detector run over consecutive chunks; throws on a chunk it cannot take.
    using Detector = std::function<DetectorStep(std::span<const float>)>;
    // Makes the detector of a listening run (blocks); throws when it cannot load. `source`
    // gets the loader's word for where it came from.
    using DetectorLoader = std::function<Detector(std::string& source)>;
    // The application's voice detector (shipped or downloaded).
    static DetectorLoader voiceDetectorLoader();

    // What the checks read of the settings, asked for on the owner's thread.
    struct Phrases {
        std::vector<std::string> others;  // the finish, send and read phrases
        std::string activeSendPhrase;     // empty when the send phrase is off
        std::string readPhrase;
        bool readOn = false;              // reading aloud is on
        std::vector<DictionaryEntry> dictionary;
        bool logDictatedText = false;
    };
    // What a self-test sets instead of the settings; with them, WAKE_TRACE in the environment
    // prints every check's text to standard output.
    struct Overrides {
        std::set<VoiceCommand> commands;
        std::map<VoiceCommand, std::string> phrases;
        bool readOn = false;
    };
    std::optional<Overrides> overrides;

    struct Stats {
        std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
        double cpuAtStart = 0;
        int segments = 0;
        double speechSeconds = 0;
        int transcribed = 0;
        long long asrMs = 0;
        int wakes = 0, ignored = 0, tooLong = 0, afterPause = 0, afterPauseWakes = 0;
        long long chunks = 0;
        float peak = 0;
        float topProbability = 0;
    };

    struct Checked {
        std::optional<std::string> heard;
        std::string decision;  // "no transcript", "wake", "no wake"
        double peakDB = 0;
    };

    // The owner's closures; each is optional. `onMain` runs a piece of work on the owner's
    // thread and returns when it is done (by default: at once, on the worker's thread).
    std::function<std::optional<std::string>(const std::vector<float>&)> transcribe;
    std::function<std::optional<std::string>()> busyReason;
    std::function<void()> onWakeWhileBusy;
    std::function<void()> onWake;
    std::function<bool(const std::string&)> onUtterance;
    std::function<void(std::exception_ptr)> onLoadFailed;
    std::function<void(const std::string&)> onHeardWhileReading;
    std::function<void()> onRead, onReadOff, onSend;
    std::function<Phrases()> phrases;
    // CPU seconds of the process so far (for the summary line).
    std::function<double()> cpuSeconds;

    // Live listening, on the owner's main loop. A start while running does nothing; one without
    // a microphone logs the pause and stays stopped; otherwise it opens the microphone and starts
    // the worker with the detector of `loadDetector` (the application's by default). Stop closes
    // the microphone, ends the worker and waits for it, and logs the summary; on a stopped
    // listener it does nothing. The closures are set before the start.
    void start(const std::string& phrase, const std::optional<MicInput>& microphone,
               DetectorLoader loadDetector = {});
    void stop();
    bool isRunning() const { return running_; }
    const std::optional<std::string>& deviceUID() const { return deviceUID_; }
    const std::optional<std::string>& deviceName() const { return deviceName_; }
    // The live microphone; none for a file or soak listener.
    ListenerInput* input() { return input_.get(); }

    // What a dictation reads of the listener, each under its lock.
    struct LastWake {
        bool afterSpeech = false;
        std::optional<long long> audioStart;  // absolute position in the recent audio
        std::optional<double> delay;
    };
    LastWake lastWake() const;
    // Notes where the stretch of a wake began and whether its speech had ended (the check does,
    // before it tells the owner).
    void noteWake(std::optional<long long> audioStart, bool afterSpeech);
    WakeAudio::Ring recentAudio() const;
    // Seconds of silence the listener heard before `moment`; nothing without speech spans.
    std::optional<double> silenceBefore(foundation::Date moment) const;
    // Speech captured up to now is no longer taken for a wake (a dictation or a reading ended).
    void ignoreSoFar();
    // How far the chunk being checked lies behind now, in seconds; nothing without live audio.
    std::optional<double> audioLag() const;

    // Runs a listening run over the chunks until the stream finishes.
    void runWorker(Chunks& chunks, const std::string& phrase, const DetectorLoader& loadDetector);
    // A file run through the listener once, as fast as the worker takes it, with 2 s of silence
    // after it; the summary line follows when the run took over 6 s.
    void listenFile(const std::vector<float>& samples, const std::string& phrase,
                    const DetectorLoader& loadDetector);

    // A soak run: the file played into the listener at a microphone's pace, over and over, for
    // the minutes, with one line on memory and CPU per minute. Needs at least one whole chunk.
    struct Soak {
        double minutes = 10;
        double secondsPerMinute = 60;
        std::function<void(const std::string&)> print;  // the per-minute lines
        std::function<double()> memoryMB, peakMemoryMB;
    };
    void listenSoak(const std::vector<float>& samples, const std::string& phrase, const Soak& soak,
                    const DetectorLoader& loadDetector);
    // "soak: minute 1, memory 120 MB (peak 130 MB), CPU 3.5% of one core".
    static std::string soakMinuteLine(int minute, double memoryMB, double peakMB, double cpuPercent);

    // "listen test: 1.2 min, sound ..." or nothing for a run of 6 s or less.
    std::optional<std::string> summaryLine(bool final) const;
    void logSummary(bool final) const;

    // The stretch raised for recognition (a quiet one up to 20-fold) and its peak level.
    struct Levelled {
        std::vector<float> samples;
        double peakDB = 0;
    };
    static Levelled levelForRecognition(const std::vector<float>& samples);

    const std::optional<Checked>& checked() const { return checked_; }
    const Stats& stats() const { return stats_; }
    // Absolute sample position where the stretch of the last wake began.
    std::optional<long long> wakeAudioStart() const { return lastWake().audioStart; }
    std::optional<double> lastWakeDelay() const { return lastWake().delay; }
    bool lastWakeAfterSpeech() const { return lastWake().afterSpeech; }

    // The text starts with the phrase and spells its letters exactly at its first or second
    // word ("hey quen ny" and "heyquenny" for "hey quenny", not "heyquenni").
    static bool decideSegment(const std::optional<std::string>& text, std::string_view phrase,
                              const std::vector<std::string>& others);

    // "listen test: quiet retry (peak -50 dB, gain 32x) -> WAKE" (or "-> no wake").
    static std::string quietRetryNote(bool woke, double peakDB, float gain);
    // The note for a stretch of 6 s or more that did not wake; nothing for a shorter one.
    static std::optional<std::string> longSpeechNote(double seconds, double peakDB);

    // Each known command word with the words heard for it in the wake phrase, or on its own.
    static const SoundAlikeTable& wakeSoundAlikes();
    static const SoundAlikeTable& loneWakeSoundAlikes();

private:
    bool check(const std::vector<float>& samples, const std::string& phrase, int chunk, bool final,
               std::optional<int>& heldAt);
    // The hold of a read or send decision for the stretch from `chunk`: nothing when it acts
    // now, else the check's result.
    std::optional<bool> holdAction(int chunk, bool final);
    double delaySince(int chunk, std::chrono::steady_clock::time_point gatePassed) const;
    std::string lagSuffix() const;
    bool checkWhileBusy(const std::string& reason, const std::vector<float>& samples, const std::string& phrase,
                        bool final, const Phrases& settings);
    void wake(const std::string& heard, const std::string& phrase, bool final, bool alone, bool held,
              double peakDB, double delay, bool detail);
    void noWake(const std::string& heard, const std::string& phrase, int chunk, double peakDB, bool detail);
    std::optional<std::string> recognise(const std::vector<float>& samples, const Phrases& settings);
    // Runs `work` on the owner's thread and waits for it; false when a stop gave up the wait
    // (then `work` does not run, or runs without being waited for). `work` must own what it uses.
    bool onOwner(std::function<void()> work);
    template <typename T>
    std::optional<T> askOwner(std::function<T()> question) {
        auto answer = std::make_shared<std::optional<T>>();
        onOwner([answer, question = std::move(question)] { *answer = question(); });
        return *answer;
    }
    void resetStats();
    void closeInput();

    struct OwnerCall;
    std::unique_ptr<ListenerInput> input_;
    foundation::Executor* owner_ = nullptr;  // the main loop of a live listener
    std::thread worker_;
    std::shared_ptr<Chunks> chunks_;
    std::atomic<bool> stopping_ = false;
    std::mutex callLock_;  // guards waiting_
    std::shared_ptr<OwnerCall> waiting_;
    bool running_ = false;
    std::optional<std::string> deviceUID_, deviceName_;

    mutable std::mutex lock_;  // guards the three below
    LastWake lastWake_;
    SpeechSpans speech_;

    // The decision state of the stretch being checked, for read and send holds.
    struct WakeCommand {
        std::optional<int> stretch;
        std::optional<std::string> previous;
        bool acted = false;
    };
    WakeCommand wakeCommand_;
    Stats stats_;
    std::optional<Checked> checked_;
    std::optional<WakeSegmenter::AfterPause> afterPause_;
    std::optional<std::pair<std::string, long long>> lastHeard_;
    int stretchFirstChunk_ = 0;
    std::vector<float> stretchBefore_;
};

}  // namespace quendra
