/*
 * Runs one file transcription at a time on a worker thread and publishes its progress and outcome
 * as a state that observers read. start() makes a Run, stores it in current_ and launches the
 * thread; the thread never touches the state itself but posts closures to the main loop. Each
 * closure compares its own Run with current_ before it acts, so replacing or clearing current_ is
 * enough to silence an older run. The two free functions and the extension list at the end supply
 * text, colours and file types for display.
 */
#include "Sources/Quendra/Transcription/TranscriptionJob.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

#include <algorithm>

namespace quendra {

namespace {
constexpr const char* kLabelSpeakersKey = "labelSpeakers";
}

// Identifies a run by its address, so starting the same file twice still gives two distinct runs.
struct TranscriptionJob::Run {
    foundation::CancellationToken token;
    std::string file;
};

TranscriptionJob::TranscriptionJob(KeyValueStore& defaults, foundation::Executor& mainLoop, Transcribe transcribe,
                                   Log log)
    : defaults_(defaults), mainLoop_(mainLoop), transcribe_(std::move(transcribe)), log_(std::move(log)) {}

TranscriptionJob& TranscriptionJob::shared() {
    // The object is never deleted, so its destructor, which joins threads, does not run at program
    // exit.
    static TranscriptionJob* job = new TranscriptionJob(
        UserDefaultsStore::standard(), foundation::RunLoop::main(),
        [](const std::filesystem::path& file, bool speakers, const FileTranscription::Progress& progress) {
            return FileTranscription::transcribe(file, speakers, progress);
        },
        [](const std::string& line) { appLog(line); });
    return *job;
}

TranscriptionJob::~TranscriptionJob() {
    // Order matters: expiring alive_ first turns closures still queued on the main loop into
    // no-ops, cancelling lets the worker leave early, and joining keeps the members in place until
    // no thread uses them.
    alive_.reset();
    if (current_) current_->token.cancel();
    for (auto& thread : threads_) thread.join();
}

foundation::Subscription TranscriptionJob::subscribe(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

bool TranscriptionJob::labelSpeakers() const { return defaults_.boolValue(kLabelSpeakersKey).value_or(false); }

void TranscriptionJob::setLabelSpeakers(bool on) {
    // A run in progress keeps the value it read in start(); a change here counts from the next
    // file.
    defaults_.set(DefaultsValue(on), kLabelSpeakersKey);
    observers_.notify();
}

void TranscriptionJob::setState(State state) {
    state_ = std::move(state);
    // Observers run inside this call and read the new state, so the assignment has to come first.
    observers_.notify();
}

// Called on the worker thread; `apply` runs later on the main loop, and only if this run is still
// the current one.
void TranscriptionJob::finish(const std::shared_ptr<Run>& run, std::function<void()> apply) {
    mainLoop_.post([this, alive = std::weak_ptr<bool>(alive_), run, apply = std::move(apply)] {
        if (alive.expired() || current_ != run) return;  // cancelled, or a newer file runs
        // Released before `apply`, because `apply` notifies observers: if one of them calls
        // start(), the new run must not be wiped afterwards.
        current_.reset();
        apply();
    });
}

void TranscriptionJob::start(const std::filesystem::path& file) {
    if (current_) current_->token.cancel();
    auto run = std::make_shared<Run>();
    run->file = file.filename().string();
    current_ = run;
    const bool speakers = labelSpeakers();
    // Running is set before the thread exists, so isRunning() already holds when start() returns.
    setState(Running{run->file, FileTranscription::Stage::reading, 0});
    const std::string extension = file.extension().string();
    // "talk.M4A" is logged as "M4A". A name without an extension needs the empty case, since
    // substr(1) on an empty string throws.
    log_("transcribe file: " + (extension.empty() ? std::string() : extension.substr(1)) +
         " speakers=" + (speakers ? "true" : "false"));

    FileTranscription::Progress progress = [this, alive = std::weak_ptr<bool>(alive_), run](
                                               FileTranscription::Stage stage, double fraction) {
        mainLoop_.post([this, alive, run, stage, fraction] {
            if (alive.expired() || current_ != run || !isRunning()) return;
            setState(Running{run->file, stage, fraction});
        });
    };
    threads_.emplace_back([this, run, file, speakers, progress = std::move(progress), transcribe = transcribe_] {
        // Binds the token to this thread, so cancellation checks inside the transcriber find it
        // without being handed it.
        foundation::CancellationScope scope(run->token);
        try {
            auto transcript = std::make_shared<Transcript>(transcribe(file, speakers, progress));
            // The closure and the Done state share one transcript through the pointer, so its
            // words are not copied.
            finish(run, [this, run, transcript] {
                log_("transcribed " + foundation::fixedDecimal(transcript->duration, 0) + "s of audio in " +
                     foundation::fixedDecimal(transcript->processingTime, 1) + "s, " +
                     std::to_string(transcript->words.size()) + " words, " +
                     std::to_string(transcript->speakerCount) + " speakers");
                if (transcript->words.empty()) setState(Failed{"No speech was found in " + run->file + "."});
                else setState(Done{transcript});
            });
        } catch (const foundation::CancellationError&) {
            // Cancel has already shown the drop zone; nothing is logged.
        } catch (const std::exception& error) {
            // The message is copied because the exception is gone by the time the main loop runs
            // the closure.
            finish(run, [this, message = std::string(error.what())] {
                log_("transcribe file failed: " + message);
                setState(Failed{message});
            });
        }
    });
}

void TranscriptionJob::cancel() {
    if (current_) current_->token.cancel();
    // From here on, whatever the old thread posts fails the comparison with current_. The thread
    // itself is not waited for.
    current_.reset();
    setState(Empty{});
}

void TranscriptionJob::clear() { setState(Empty{}); }

std::string transcriptSummary(const Transcript& transcript) {
    std::string summary = Transcript::clock(transcript.duration) + " of audio \u00B7 transcribed in " +
                          foundation::fixedDecimal(transcript.processingTime, 1) + "s \u00B7 " +
                          std::to_string(transcript.words.size()) + " words";
    if (transcript.speakerCount > 1) summary += " \u00B7 " + std::to_string(transcript.speakerCount) + " speakers";
    return summary;
}

SpeakerColour speakerColour(int speaker) {
    // The system's blue, orange, green, purple, pink and teal.
    static constexpr SpeakerColour colours[] = {{0, 122, 255}, {255, 149, 0}, {52, 199, 89},
                                                {175, 82, 222}, {255, 45, 85}, {48, 176, 199}};
    // Zero and negative numbers become 1, as a negative remainder would index before the array.
    // Speaker 8 gives (8 - 1) % 6 = 1, the second colour.
    return colours[(std::max(speaker, 1) - 1) % 6];
}

const std::vector<std::string>& acceptedTranscribeExtensions() {
    // What recordings and videos on this system come as (FFmpeg reads them all).
    static const std::vector<std::string> extensions{"mp4", "mkv", "webm", "mov", "m4v", "m4a", "mp3",
                                                     "wav", "flac", "ogg", "opus", "aac", "aiff", "aif"};
    return extensions;
}

}  // namespace quendra
