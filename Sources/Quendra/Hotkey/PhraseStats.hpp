#pragma once
// Per spoken phrase, how often it worked and how often the user most likely had to say it again,
// and how it was heard: the wake phrase (kind "wake") and the phrases that finish or send a
// dictation (kind "end"). Kept in "phrase-stats.json" in the application folder, rewritten whole
// after every change; nothing but the report reads them. Any thread may call.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra::PhraseStats {

using Clock = std::chrono::system_clock;

struct Entry {
    std::string kind;    // "wake" or "end"
    std::string phrase;  // its lower-case words joined by single blanks
    int64_t hits = 0;
    int64_t likelyMisses = 0;
    double wakeSeconds = 0;  // summed over the wake hits
    std::map<std::string, int64_t> heardAs;
    std::map<std::string, int64_t> missedAs;
    bool operator==(const Entry&) const = default;

    // 'wake word "power": 3 of 4 worked (75%), 0.70 s to wake on average', then the heard-as and
    // missed-as lines.
    std::string summary() const;
};

// The statistics of one file. Every call holds the store's one lock, the first also while it
// reads the file; the file is written atomically after every change. A malformed file reads as
// empty and is copied aside (as "phrase-stats.json.unreadable") before it is first replaced; one
// that cannot be read at all (past its bound, a pipe) is moved aside so at once. Several stores,
// in this process or others, may share the file: a save takes the lock beside it, reads it again
// and adds to it what this store counted since its last load or save, so no count is lost.
class Store {
public:
    explicit Store(std::filesystem::path file, std::function<Clock::time_point()> now = Clock::now);

    // A wake (or other) hit heard as `heard`, `seconds` after the speech began.
    void record(std::string_view kind, std::string_view phrase, std::string_view heard, double seconds);
    // An end phrase hit; `before` is the dictated text said before it.
    void recordHit(std::string_view kind, std::string_view phrase, std::string_view before);
    // A dictation that ended without an end phrase: a near miss of the first phrase that has one.
    void recordMisses(const std::vector<std::string>& phrases, std::string_view heard);
    // A final wake check heard this and did not wake (1 to 4 words); forgotten at the next hit.
    void noteNearMiss(std::string_view phrase, std::string_view heard);

    std::string report();
    std::vector<Entry> entries();

private:
    struct NearMiss {
        std::string phrase, heard;
        Clock::time_point time;
    };
    void loadIfNeeded();
    Entry& entry(std::string_view kind, std::string_view phrase);
    // Writes the whole list; the log line of a file kept aside, if any, for after the lock.
    std::optional<std::string> save();

    std::filesystem::path file_;
    std::function<Clock::time_point()> now_;
    std::mutex lock_;
    bool loaded_ = false;
    bool keepAside_ = false;  // the file on disk did not read and has not been kept yet
    std::vector<Entry> entries_;
    std::vector<Entry> base_;  // the file as this store last read or wrote it
    std::optional<NearMiss> pendingNearMiss_;
};

// The store of the application folder.
Store& shared();
void record(std::string_view kind, std::string_view phrase, std::string_view heard, double seconds);
void recordHit(std::string_view kind, std::string_view phrase, std::string_view before);
void recordMisses(const std::vector<std::string>& phrases, std::string_view heard);
void noteNearMiss(std::string_view phrase, std::string_view heard);
std::string report();

// The words at the end of the text (n, n+1 or n-1 of them for a phrase of n words) whose letters
// are at least `threshold` similar to the phrase's: a garbled try at it.
std::optional<std::string> nearMiss(std::string_view text, std::string_view phrase, double threshold);
// The heard text's first words, as many as the phrase has, lower-cased and single-spaced.
std::string heardWords(std::string_view heard, std::string_view phrase);
// The six highest counts as '"text" ×count', joined by ", ".
std::string topCounts(const std::map<std::string, int64_t>& counts);

}  // namespace quendra::PhraseStats
