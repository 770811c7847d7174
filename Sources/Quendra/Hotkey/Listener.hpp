#pragma once
// The always-on wake-phrase listener: its worker takes 256 ms chunks in order, runs the voice
// detector on each, lets the wake segmenter cut stretches of speech and checks each stretch for
// the wake phrase, acting through the owner's closures and logging one line per outcome. The
// statics are the decisions its checks share.
#include "Platform/Foundation/Channel.hpp"
#include "Sources/Quendra/Hotkey/WakeSegmenter.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class Listener {
public:
    using Chunks = foundation::Channel<std::vector<float>>;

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
        std::vector<DictionaryEntry> dictionary;
        bool logDictatedText = false;
    };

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
    std::function<Phrases()> phrases;
    std::function<void(std::function<void()>)> onMain;
    // CPU seconds of the process so far (for the summary line).
    std::function<double()> cpuSeconds;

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
    std::optional<long long> wakeAudioStart() const { return wakeAudioStart_; }
    std::optional<double> lastWakeDelay() const { return lastWakeDelay_; }
    bool lastWakeAfterSpeech() const { return lastWakeAfterSpeech_; }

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
    bool checkWhileBusy(const std::string& reason, const std::vector<float>& samples, const std::string& phrase,
                        bool final, const Phrases& settings);
    void wake(const std::string& heard, const std::string& phrase, bool final, bool alone, bool held,
              double peakDB, double delay, bool detail);
    void noWake(const std::string& heard, const std::string& phrase, int chunk, double peakDB, bool detail);
    std::optional<std::string> recognise(const std::vector<float>& samples, const Phrases& settings);
    void onOwner(const std::function<void()>& work);
    void resetStats();

    Stats stats_;
    std::optional<Checked> checked_;
    std::optional<WakeSegmenter::AfterPause> afterPause_;
    std::optional<std::pair<std::string, long long>> lastHeard_;
    int stretchFirstChunk_ = 0;
    std::vector<float> stretchBefore_;
    std::optional<long long> wakeAudioStart_;
    std::optional<double> lastWakeDelay_;
    bool lastWakeAfterSpeech_ = false;
};

}  // namespace quendra
