/*
 * Runs a recording through the stages to a transcript: convert writes the samples to a temporary
 * file, the recognizer turns that file into timed tokens, and these are joined into words. If
 * asked, a labeller reads the same file and assignSpeakers gives the words their speaker numbers.
 * The temporary file must therefore last until the labeller is done, and a guard removes it on
 * return or on an exception. Progress is reported at the start of a stage and, while reading,
 * transcribing and labelling, within it. The remaining functions choose paths and word the
 * messages.
 */
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/Diarization/DiarizationResult.hpp"
#include "Sources/Quendra/Vocabulary/DictionaryReplacement.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>

namespace quendra::FileTranscription {

namespace {

// The recognizer's progress arrives on its own threads; this relays it as the transcribing
// stage until recognition returns, and never after.
class TranscribingRelay {
public:
    // Keeps a reference, so the progress function must outlive the relay.
    explicit TranscribingRelay(const Progress& progress) : progress_(progress) {}
    std::function<void(double)> callback() {
        return [this](double fraction) {
            // Held during the call to progress_, so reports from several threads arrive one at a
            // time. A progress function must not call back into the relay, as the mutex is not
            // recursive.
            std::lock_guard guard(mutex_);
            if (open_ && progress_) progress_(Stage::transcribing, fraction);
        };
    }
    // Takes the same mutex as the callback, so it waits for a report under way; a callback that
    // gets the lock afterwards finds the relay closed and reports nothing.
    void close() {
        std::lock_guard guard(mutex_);
        open_ = false;
    }

private:
    const Progress& progress_;
    std::mutex mutex_;
    bool open_ = true;
};

// Deletes the temporary file on every way out of a transcription.
struct TemporaryFileGuard {
    std::filesystem::path path;
    ~TemporaryFileGuard() { removeTemporaryFile(path); }
};

}  // namespace

std::string_view label(Stage stage) {
    switch (stage) {
    case Stage::reading: return "Reading the audio\u2026";
    case Stage::preparing: return "Preparing the speech model\u2026";
    case Stage::transcribing: return "Transcribing\u2026";
    case Stage::speakers: return "Telling speakers apart\u2026";
    case Stage::done: return "Done";
    }
    // Reached only by a value outside the enumeration. The switch has no default, so compilers can
    // warn when a new stage lacks a label.
    return {};
}

Failure::Failure(Kind kind, std::string extension) : kind_(kind), extension_(std::move(extension)) {
    static constexpr const char* convertAdvice =
        " Convert it to WAV or M4A (for example with `ffmpeg -i input output.wav`) and try again.";
    switch (kind) {
    case Kind::noAudio: description_ = "This file has no sound to transcribe."; break;
    case Kind::empty: description_ = "This file is empty (0 bytes), so it has no sound to transcribe."; break;
    case Kind::notMedia:
        description_ =
            std::string("This file isn\u2019t audio or video: its contents are in no audio or video format.") +
            convertAdvice;
        break;
    case Kind::unreadable:
        // Reads the member, since the parameter has been moved from. The extension comes without
        // its dot: "ogg" gives "this .ogg file", an empty one just "this file".
        description_ = "The sound in this " + (extension_.empty() ? std::string() : "." + extension_ + " ") +
                       "file is in a format that can\u2019t be decoded here." + convertAdvice;
        break;
    }
}

Transcript transcribe(const std::filesystem::path& url, bool speakers, const Progress& progress) {
    return transcribe(url, speakers, progress, defaultEngines());
}

Transcript transcribe(const std::filesystem::path& url, bool speakers, const Progress& progress,
                      const Engines& engines, const ProgressDetails& details) {
    // A steady clock, so setting the system time during a long run does not distort
    // processingTime, which covers the whole run, preparing the model included.
    const auto started = std::chrono::steady_clock::now();
    auto report = [&](Stage stage, double fraction) {
        if (progress) progress(stage, fraction);
    };
    // Stands before the conversion, so a file left half written by a failed or cancelled
    // conversion is removed too.
    TemporaryFileGuard samples{temporaryFileURL()};

    report(Stage::reading, 0);
    Transcript transcript;
    transcript.source = url;
    transcript.duration = convert(url, samples.path, [&](double fraction) { report(Stage::reading, fraction); });
    if (details.audioRead) details.audioRead(transcript.duration);
    foundation::checkCancellation();

    report(Stage::preparing, 0);
    auto recognizer = engines.makeRecognizer();
    recognizer->prepare(details.download);
    foundation::checkCancellation();

    report(Stage::transcribing, 0);
    std::vector<velomir::TokenTiming> tokens;
    {
        TranscribingRelay relay(progress);
        try {
            tokens = recognizer->recognize(samples.path, relay.callback());
        } catch (...) {
            // Closed on failure as well, so that no late progress report follows the error to the
            // caller.
            relay.close();
            throw;
        }
        relay.close();
    }
    // Let go before the labeller is made, so this function does not hold both engines at once.
    recognizer.reset();
    foundation::checkCancellation();

    for (const auto& word : velomir::WordTiming::fromTokenTimings(tokens))
        transcript.words.push_back({word.word, word.startTime, word.endTime, std::nullopt});

    // With no words there is nobody to label, so the stage and the labeller's preparation are
    // skipped.
    if (speakers && !transcript.words.empty()) {
        report(Stage::speakers, 0);
        auto labeller = engines.makeSpeakerLabeller();
        labeller->prepare(details.download);
        const auto segments = labeller->segments(samples.path, [&](int done, int total) {
            // A total of zero reports 0 instead of dividing by it; 3 of 4 gives 0.75.
            report(Stage::speakers, total < 1 ? 0.0 : double(done) / double(total));
        });
        transcript.speakerCount = assignSpeakers(transcript.words, segments);
    }
    report(Stage::done, 1);

    // The dictionary as it stands now: later edits do not change this transcript.
    transcript.fixText = [entries = engines.dictionary ? engines.dictionary() : std::vector<DictionaryEntry>{}](
                             const std::string& text) { return applyDictionary(text, entries); };
    transcript.processingTime = foundation::secondsSince(started);
    return transcript;
}

// Gives each word the speaker of the segment it overlaps longest and returns how many speakers got
// a word. Numbers follow the order in which speakers first appear in the words, starting at 1, so
// a speaker whose segments win no word is not counted. Without segments the words stay unlabelled.
int assignSpeakers(std::vector<Transcript::Word>& words, const std::vector<velomir::TimedSpeakerSegment>& segments) {
    if (segments.empty()) return 0;
    std::map<std::string, int> numbers;
    for (auto& word : words) {
        const velomir::TimedSpeakerSegment* best = nullptr;
        double bestOverlap = -std::numeric_limits<double>::infinity();
        for (const auto& segment : segments) {
            // Negative when the two do not touch, its size being the gap, so a word in a pause
            // goes to the nearest segment. For a word from 4.0 to 4.5, a segment from 0 to 3 gives
            // 3 - 4 = -1 and one from 5 to 8 gives 4.5 - 5 = -0.5: the second wins. On a tie the
            // earlier in the list stays.
            const double overlap = std::min(word.end, double(segment.endTimeSeconds)) -
                                   std::max(word.start, double(segment.startTimeSeconds));
            if (overlap > bestOverlap) {
                bestOverlap = overlap;
                best = &segment;
            }
        }
        // The number is worked out before the insertion, so the first speaker gets 0 + 1 = 1; a
        // known speaker keeps the old number.
        auto [entry, added] = numbers.try_emplace(best->speakerId, int(numbers.size()) + 1);
        word.speaker = entry->second;
    }
    return int(numbers.size());
}

std::filesystem::path temporaryFileURL() {
    return foundation::Folders::temporary() / ("quendra-" + foundation::UUID().uuidString() + ".caf");
}

void removeTemporaryFile(const std::filesystem::path& url) {
    // Taking an error code keeps this from throwing on a failed removal, which matters because it
    // runs in a destructor.
    std::error_code ignored;
    std::filesystem::remove(url, ignored);
}

std::filesystem::path outputURL(const std::string& path, const std::filesystem::path& input, TranscriptFormat format) {
    std::string expanded = path;
    // Only the user's own home is expanded: "~/notes" becomes the home path plus "/notes", while
    // "~name" stays as written.
    if (expanded == "~" || expanded.starts_with("~/")) expanded = foundation::Folders::home().string() + expanded.substr(1);
    const std::filesystem::path url = std::filesystem::absolute(expanded);
    std::error_code error;
    // A trailing slash means a folder even if none exists yet; without one, the path must be an
    // existing folder to count as such. Otherwise it is the file itself, and the format does not
    // alter its extension.
    if (!expanded.ends_with("/") && !std::filesystem::is_directory(url, error)) return url;
    // stem() drops just the last extension, so "talk.v2.mp4" keeps the name "talk.v2".
    return url / (input.stem().string() + "." + std::string(fileExtension(format)));
}

}  // namespace quendra::FileTranscription
