#pragma once
// The chunk cache of a long dictation. While the user still speaks, every chunk of sentences that
// can no longer change is formatted by the language model in the background, one chunk after
// another; at the end the cleaner cuts the final text the same way, finds each chunk's task by its
// key and starts tasks only for the chunks that have none. The cache also keeps the figures of the
// current dictation for the timing line.
//
// Chunk tasks run on threads of their own and never fail as tasks: a model error or a fact-guard
// change is their result. Every field is guarded by one mutex; model calls run outside it.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Sources/Quendra/Settings/CleanupLevel.hpp"

namespace quendra {

// Why a piece of text got no model answer: a failed call ("failed: <why>"), a fact-guard change
// ("facts changed (<kinds>)"), or an answer another check refused ("refused: 3 words added").
struct PieceError {
    std::string description;
    bool factChange = false;
    bool refusal = false;
    bool operator==(const PieceError&) const = default;
};

// The finished text of a piece, or why there is none.
using PieceResult = std::variant<std::string, PieceError>;
using PieceTask = std::shared_future<PieceResult>;
using PieceMaker = std::function<PieceResult()>;

// Runs `make` on a thread of its own; an exception becomes a failed result.
PieceTask startPieceTask(PieceMaker make);

// Whether a background pass is due during a recording: at least 25 s recorded, at least 8 s since
// the previous pass, and either 20 s since it or the audio ending in a pause.
bool paragraphPassDue(double recordedSeconds, double sinceLastPass, bool endsInPause);

// 3 s at 16 kHz: 2.4 s of talking (0.2 sin(i / 7)) and then 0.6 s at 0.0005, a pause at its end
// where there is no audio of a real recording.
const std::vector<float>& quietAfterTalking();

class ParagraphCache {
public:
    struct Stats {
        int chunks = 0;
        int reused = 0;
        int formattedAtEnd = 0;
        int background = 0;
        int failures = 0;
        int factTrips = 0;
        int refusals = 0;
        std::vector<std::string> events;
        bool operator==(const Stats&) const = default;

        // Counts a failed, fact-changed or refused result; a text changes nothing.
        void record(const PieceResult& result);
        // "<chunks> chunks, <reused> reused, <n> at end, <n> in background, <n> failed, <n> fact
        // guard", and ", <n> refused" when answers were refused.
        std::string summary() const;
    };

    struct FoundTask {
        PieceTask task;
        bool found = false;
        bool done = false;
    };

    // How long a background chunk waits for the one before it.
    static constexpr double chainWaitSeconds = 20;
    // A chunk holds at least this many characters, the last one excepted.
    static constexpr size_t chunkCharacters = 320;

    ParagraphCache();

    // Starts a new dictation: entries and figures go; tasks still running finish unseen.
    void reset();
    // Starts a background task, one after another, for every settled chunk of the transcript so
    // far whose rules text wants the model and that has no task yet. `makePiece` formats a chunk's
    // rules text. Returns at once. The caller checks the level and the model.
    void prefetch(std::string_view text, CleanupLevel level, std::string_view app,
                  const std::function<PieceResult(const std::string& rulesText)>& makePiece);
    // The chunk's task: the stored one (a reuse), or a new one started at once from `make`.
    FoundTask task(const std::string& key, PieceMaker make);

    Stats stats() const;
    void setChunkCount(int chunks);
    // Waits until the background chunks started so far have finished.
    void waitForBackground();

    // Sentences: split after ".", "!" or "?" followed by white space; trimmed, none empty.
    static std::vector<std::string> sentences(std::string_view text);
    // Groups of sentences of at least 320 characters (the last may be shorter); a chunk that
    // opens with a correction joins the one before it.
    static std::vector<std::string> chunks(std::string_view text);
    // The chunks that can no longer change: the last sentence and the last chunk left out.
    static std::vector<std::string> settledChunks(std::string_view text);
    static bool startsWithCorrection(std::string_view chunk);
    // "smart" or "light" (light and paragraphs share keys), "|", the app, "|", the chunk.
    static std::string chunkKey(std::string_view chunk, CleanupLevel level, std::string_view app);
    // Whether the last 0.6 s are more than 10 dB quieter than the whole recording.
    static bool pausedAtEnd(const std::vector<float>& samples, double sampleRate);
    // Mean square of the samples in decibels, floored at -120 dB.
    static double level(const float* samples, size_t count);

private:
    struct Entry {
        PieceTask task;
        bool done = false;
    };
    // Shared with the running tasks, which may outlive the cache.
    struct State {
        std::mutex lock;
        std::map<std::string, Entry> entries;
        std::optional<PieceTask> chain;
        long chainSerial = 0;  // counts the tasks that became the chain
        long generation = 0;
        std::chrono::steady_clock::time_point startedAt;
        Stats stats;

        void finishBackground(long generation, const std::string& key, int number, size_t length,
                              std::chrono::steady_clock::time_point taskStart, const PieceResult& result);
    };

    std::shared_ptr<State> state_;
};

}  // namespace quendra
