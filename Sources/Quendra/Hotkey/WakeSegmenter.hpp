#pragma once
// Cuts the wake listener's stream of 256 ms chunks, with the voice detector's speech-start and
// speech-end events, into stretches to check for the wake phrase: an early check of the first
// seconds while the user still speaks, a final check of the whole segment when speech ends, and
// checks of the words after a pause inside longer speech. A plain value: no clock, no locks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class WakeSegmenter {
public:
    static constexpr int kChunk = 4096;
    static constexpr double kSampleRate = 16000;
    // A segment stops growing once it holds this many samples (10 s).
    static constexpr size_t kSegmentCap = 160000;

    enum class Check { early, final };
    static std::string_view checkName(Check check);
    static std::optional<Check> checkNamed(std::string_view name);

    struct AfterPause {
        std::vector<float> samples;  // the words after the pause
        int firstChunk = 0;          // the chunk in which they begin
        double into = 0;             // seconds from the start of the speech's chunk to the pause end
        bool final = false;          // no more audio will be added to this stretch
        bool ended = false;          // the speech segment itself has ended
        bool operator==(const AfterPause&) const = default;
    };

    struct Step {
        std::optional<Check> check;
        bool ended = false;
        std::vector<float> segment;
        int speechStarted = 0;
        int firstChunk = 0;
        std::optional<std::string> notChecked;  // why an ended segment gets no check
        std::vector<float> before;              // filled only when the segment ended
        std::optional<AfterPause> afterPause;
    };

    // One chunk, in order, also for chunks without an event.
    Step feed(const std::vector<float>& chunk, bool started, bool ended);

    // Written by the listener between two feeds.
    bool woke = false;
    int ignoredThrough = 0;

    int index() const { return index_; }
    bool inSpeech() const { return inSpeech_; }
    const std::vector<float>& segment() const { return segment_; }
    const std::vector<float>& before() const { return before_; }
    const std::vector<float>& recent() const { return recent_; }
    size_t levelCount() const { return levels_.size(); }

private:
    struct PrerollChunk {
        int index;
        std::vector<float> samples;
    };

    void openSegment(int chunk);
    void addLevels(const std::vector<float>& chunk);
    void trimRecent();
    std::optional<AfterPause> closedStretchAtPause(int newLevels);
    std::optional<long long> findPause(int newLevels) const;
    std::optional<AfterPause> afterPauseAudio(bool final) const;
    std::vector<float> recentFrom(long long position, long long until) const;
    double secondsIntoSpeech(long long position) const;
    void closeSegment();

    std::vector<float> segment_;
    std::vector<PrerollChunk> preroll_;
    std::vector<float> before_;
    bool inSpeech_ = false;
    int speechStarted_ = 0;
    int firstChunk_ = 0;
    int index_ = 0;
    std::vector<float> recent_;
    std::vector<float> levels_;
    long long recentEnd_ = 0;
    std::optional<long long> pauseEnd_;
    int lastAfterPause_ = 0;
    bool pauseChecked_ = false;
};

}  // namespace quendra
