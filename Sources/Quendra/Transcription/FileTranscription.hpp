#pragma once
// One audio or video file becomes a Transcript: its sound is converted into a private temporary
// 16 kHz mono file, the speech model is loaded, the whole file is recognized with word timings,
// speakers are optionally told apart, and progress is reported stage by stage. Nothing is
// uploaded; the only network use is the one-time model downloads.
//
// Every call blocks. Cancellation is cooperative through the calling thread's current token.
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadObserver.hpp"
#include "Sources/Quendra/Transcription/Transcript.hpp"

#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velomir { struct TimedSpeakerSegment; struct TokenTiming; }

namespace quendra::FileTranscription {

enum class Stage { reading, preparing, transcribing, speakers, done };

// The text shown or logged for a stage ("Reading the audio…", ..., "Done").
std::string_view label(Stage stage);

// A stage and the fraction (0 to 1) done within it; called from the transcription's threads.
using Progress = std::function<void(Stage stage, double fraction)>;

// What a caller may show beyond the stages: the seconds of sound once the file is read, and the
// downloads of the speech model and the speaker models while they are prepared. Either may be
// empty.
struct ProgressDetails {
    std::function<void(double seconds)> audioRead;
    ModelDownloadObserver download;
};

class Failure : public std::exception {
public:
    // unreadable: media whose sound cannot be decoded here; notMedia: contents in no audio or
    // video format; empty: a file of 0 bytes; noAudio: media without sound.
    enum class Kind { unreadable, notMedia, empty, noAudio };
    static Failure unreadable(std::string lowercasedExtension) { return {Kind::unreadable, std::move(lowercasedExtension)}; }
    static Failure notMedia() { return {Kind::notMedia, {}}; }
    static Failure empty() { return {Kind::empty, {}}; }
    static Failure noAudio() { return {Kind::noAudio, {}}; }

    Kind kind() const noexcept { return kind_; }
    const std::string& fileExtension() const noexcept { return extension_; }
    const std::string& errorDescription() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Failure(Kind kind, std::string extension);
    Kind kind_;
    std::string extension_;
    std::string description_;
};

// The recognizer as file transcription uses it: one per call, loaded, then run on the file.
class FileRecognizer {
public:
    virtual ~FileRecognizer() = default;
    // Loads the chosen speech model, downloading it when missing; `download` sees that download.
    virtual void prepare(const ModelDownloadObserver& download) = 0;
    // Token timings of the whole 16 kHz mono file; `progress` gets fractions of the recognition.
    virtual std::vector<velomir::TokenTiming> recognize(const std::filesystem::path& samples,
                                                        const std::function<void(double)>& progress) = 0;
};

// The speaker labeller: one per call, prepared (downloading its models), then run on the file.
class SpeakerLabeller {
public:
    virtual ~SpeakerLabeller() = default;
    // Loads the speaker models, downloading them when missing; `download` sees that download.
    virtual void prepare(const ModelDownloadObserver& download) = 0;
    // Speaker turns in the diarizer's order; `progress` gets (done, total) counts.
    virtual std::vector<velomir::TimedSpeakerSegment> segments(
        const std::filesystem::path& samples, const std::function<void(int done, int total)>& progress) = 0;
};

// What a transcription is made with; the defaults are the speech package's recognizer with the
// chosen model, the offline diarizer and the user's dictionary.
struct Engines {
    std::function<std::unique_ptr<FileRecognizer>()> makeRecognizer;
    std::function<std::unique_ptr<SpeakerLabeller>()> makeSpeakerLabeller;
    std::function<std::vector<DictionaryEntry>()> dictionary;
};
Engines defaultEngines();

Transcript transcribe(const std::filesystem::path& url, bool speakers, const Progress& progress);
Transcript transcribe(const std::filesystem::path& url, bool speakers, const Progress& progress,
                      const Engines& engines, const ProgressDetails& details = {});

// Mixes every audio track of `input` into one 16 kHz float channel written to `output` (a Core
// Audio Format file created exclusively, owner-only); returns the seconds written. `progress`
// gets the fraction read when the file states its duration. Throws Failure, or the platform's
// error unchanged.
double convert(const std::filesystem::path& input, const std::filesystem::path& output,
               const std::function<void(double)>& progress);

// Gives each word the speaker of the segment it overlaps most (the nearest when none), numbering
// speakers 1, 2, ... in the order they first speak; returns the number of speakers.
int assignSpeakers(std::vector<Transcript::Word>& words, const std::vector<velomir::TimedSpeakerSegment>& segments);

// "quendra-<UUID>.caf" in the temporary folder.
std::filesystem::path temporaryFileURL();
void removeTemporaryFile(const std::filesystem::path& url);  // ignores every error

// Where `--output <path>` saves: "~" expanded; a path ending in "/" or naming an existing folder
// gets "<input name without extension>.<format's extension>" inside it; any other path is used
// as it is. Creates nothing.
std::filesystem::path outputURL(const std::string& path, const std::filesystem::path& input, TranscriptFormat format);

}  // namespace quendra::FileTranscription
