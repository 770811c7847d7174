/*
 * Carries out the command that transcribes one recording. The arguments are checked completely
 * before any work starts, then the transcription runs with progress on standard error, and the
 * result goes to a file or to standard output. Messages, timings and progress stay off standard
 * output, so a pipe receives the transcript alone. The parsing and saving helpers return their
 * error text, and runTranscribeMode passes it to failAndExit.
 */
#include "Sources/Quendra/Shell/TranscribeCommand.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Shell/CommandLine.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/InterruptCancellation.hpp"
#include "Sources/Quendra/Shell/StageClock.hpp"
#include "Sources/Quendra/Shell/TranscribeProgressLine.hpp"
#include "Sources/Quendra/Transcription/FileTranscription.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace quendra {

namespace {

// Whether two paths name one file (also through links or other names).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    struct stat first {}, second {};
    // A path that does not exist fails stat and gives false, so an output file still to be created
    // passes the check.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The word after the first occurrence of `option`, when there is one.
std::optional<std::string> wordAfter(const std::vector<std::string>& arguments, const std::string& option) {
    auto index = indexOfOption(arguments, option);
    if (!index || *index + 1 >= arguments.size()) return std::nullopt;
    return arguments[*index + 1];
}

}  // namespace

// Returns the request or the message to show. `arguments` needs at least three entries with the
// recording at index 2, since at(2) throws on a shorter list.
std::variant<TranscribeRequest, std::string> parseTranscribeArguments(const std::vector<std::string>& arguments) {
    TranscribeRequest request;
    if (hasOption(arguments, "--format")) {
        auto word = wordAfter(arguments, "--format");
        // A missing word and an unknown one both end as nullopt and share the message that lists
        // the formats.
        auto format = word ? transcriptFormatFromRawValue(*word) : std::nullopt;
        if (!format) return "Unknown format. Use one of: " + transcriptFormatNames(", ");
        request.format = *format;
    }
    if (arguments.at(2).empty()) return std::string("--transcribe needs an audio or video file.");
    request.input = std::filesystem::absolute(arguments.at(2));
    if (::access(request.input.c_str(), R_OK) != 0) return "Can't read " + request.input.string();
    std::error_code ignored;
    // The error_code overload does not throw; if the check itself fails it returns false and
    // parsing goes on.
    if (std::filesystem::is_directory(request.input, ignored))
        return request.input.string() + " is a folder, not an audio or video file.";
    if (hasOption(arguments, "--output")) {
        auto word = wordAfter(arguments, "--output");
        // In "--output --verbose" the next word is another option, not a path, and is refused
        // here.
        if (!word || word->empty() || word->starts_with("--")) return std::string("--output needs a file or folder.");
        // The format has to be settled by now, because the output path is worked out from it as
        // well as from the input.
        request.output = FileTranscription::outputURL(*word, request.input, request.format);
        if (sameFile(*request.output, request.input)) return std::string("--output would overwrite the recording itself.");
    }
    request.speakers = hasOption(arguments, "--speakers");
    request.verbose = hasOption(arguments, "--verbose");
    return request;
}

std::string transcriptionSummaryLine(const Transcript& transcript) {
    return "audio=" + foundation::fixedDecimal(transcript.duration, 1) +
           "s total=" + foundation::fixedDecimal(transcript.processingTime, 1) + "s (" +
           realTimeSpeedText(transcript.duration, transcript.processingTime) + ") words=" +
           std::to_string(transcript.words.size()) + " speakers=" + std::to_string(transcript.speakerCount) + "\n";
}

// Returns nullopt on success and otherwise the message to show, so no std::exception leaves it.
std::optional<std::string> saveTranscript(const std::string& text, const std::filesystem::path& output) {
    try {
        foundation::writeFileInPlace(output, text);
        return std::nullopt;
    } catch (const std::exception& error) {
        return "Couldn't save " + output.string() + " (" + error.what() + ")";
    }
}

int runTranscribeMode(const std::vector<std::string>& arguments) {
    auto parsed = parseTranscribeArguments(arguments);
    // Relies on failAndExit not returning: with a message in the variant, the std::get below would
    // throw.
    if (auto* message = std::get_if<std::string>(&parsed)) failAndExit(*message);
    const auto& request = std::get<TranscribeRequest>(parsed);

    // These objects are declared outside the try because the callbacks hold references to them and
    // the catch block still uses them.
    StageClock clock;
    InterruptCancellation interrupt;
    auto line = TranscribeProgressLine::onStandardError();
    FileTranscription::ProgressDetails details;
    details.audioRead = [&line](double seconds) { line.audioRead(seconds); };
    details.download = [&line](const std::string& model, const velomir::DownloadProgress& progress) {
        line.download(model, progress);
    };
    Transcript transcript;
    try {
        foundation::CancellationScope scope(interrupt.token());
        transcript = FileTranscription::transcribe(
            request.input, request.speakers,
            [&clock, &line](FileTranscription::Stage stage, double fraction) {
                // Progress calls may repeat a stage; mark() ignores the repeats, so the stage
                // counts from its first call.
                clock.mark(std::string(FileTranscription::label(stage)));
                line.stage(stage, fraction);
            },
            FileTranscription::defaultEngines(), details);
    } catch (const std::exception& error) {
        // Ends the progress line first, so that the messages below do not run into it.
        line.finish();
        // Ctrl-C: the work has cleaned up after itself; end as an interrupted command does.
        if (interrupt.signal() != 0) std::exit(128 + interrupt.signal());
        // The stages that ran, up to the failure, tell where it happened and how long it took.
        clock.mark("failed");
        // summary() leaves out the last mark, so "failed" gives the interrupted stage an end and
        // lets its time be printed.
        if (request.verbose) foundation::writeAll(STDERR_FILENO, clock.summary());
        // A model that could not be fetched says so itself; the recording is not in question.
        if (dynamic_cast<const ModelUnavailable*>(&error))
            failAndExit("Couldn't transcribe " + request.input.filename().string() + ". " + error.what());
        failAndExit("Couldn't transcribe " + request.input.filename().string() + ". Is it an audio or video file? (" +
                    error.what() + ")");
    }
    line.finish();
    // Closes the last real stage, which summary() would otherwise omit.
    clock.mark("end");
    if (request.verbose) foundation::writeAll(STDERR_FILENO, clock.summary() + transcriptionSummaryLine(transcript));

    const std::string rendered = transcript.render(request.format);
    if (!request.output) {
        // A closed pipe is a failed write here, not a silent end by SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        // A result of zero means everything was written; any other value is an error number, put
        // into words by strerror.
        if (const int failure = foundation::writeAllChecked(STDOUT_FILENO, rendered))
            failAndExit("Couldn't write the transcript to standard output (" + std::string(std::strerror(failure)) + ")");
        return 0;
    }
    if (auto failure = saveTranscript(rendered, *request.output)) failAndExit(*failure);
    // Goes to standard error like the other messages, and only once the file has been written.
    foundation::writeAll(STDERR_FILENO, "Saved " + request.output->string() + "\n");
    return 0;
}

}  // namespace quendra
