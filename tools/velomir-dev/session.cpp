// session: one recording per live source (the microphone, the system output) streamed at once
// through one sliding-window session (SlidingWindowAsrSession): every source's sliding-window
// stream on the one loaded model set, or with --engine each source's own engine of the streaming
// catalogue; prints each source's transcript, then cleans the session up.
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrManager.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrSession.hpp"
#include "Velomir/ASR/Streaming/StreamingAsrManagerRecognizer.hpp"
#include "tools/velomir-dev/AudioFilePush.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <exception>
#include <iostream>
#include <thread>
#include <vector>

namespace velomirdev {
namespace {

// Feeds one or two recordings through a shared session, one thread per source, and prints the
// transcripts in a fixed order. runSession lists the sources, creates an engine or a
// sliding-window stream for each, and gives streamAtOnce the function that pushes a file and
// returns its text. Each thread writes only into its own SourceFile, so the results need no lock.
// They are read after all threads have been joined, and the session is cleaned up after success
// and after a streaming failure alike.
struct SourceFile {
    velomir::AudioSource source;
    std::filesystem::path file;
    std::string transcript = {};
    // Set when this source's thread threw; an empty pointer means it finished.
    std::exception_ptr failure = {};
};

// Streams every file into its source's recognizer, all at once as live sources are, and keeps
// each transcript; the first failure is thrown once every source is done.
template <typename Stream>
void streamAtOnce(std::vector<SourceFile>& sources, Stream&& stream) {
    std::vector<std::thread> threads;
    for (auto& source : sources)
        threads.emplace_back([&stream, &source] {
            try {
                source.transcript = stream(source);
            } catch (...) {
                // An exception leaving a thread function would end the program, so it is stored
                // here and rethrown on the calling thread.
                source.failure = std::current_exception();
            }
        });
    for (auto& thread : threads) thread.join();
    // Failures are looked at in list order, not by time: if both sources fail, the microphone's is
    // the one thrown.
    for (const auto& source : sources)
        if (source.failure) std::rethrow_exception(source.failure);
}

void runSession(commandline::CommandArguments& arguments) {
    std::vector<SourceFile> sources;
    // The microphone is added first whatever the order on the command line, and this order carries
    // through to the printed lines.
    if (const auto file = arguments.value("--microphone")) sources.push_back({velomir::AudioSource::microphone, *file});
    if (const auto file = arguments.value("--system")) sources.push_back({velomir::AudioSource::system, *file});
    const auto engineId = arguments.value("--engine");
    arguments.finish();
    if (sources.empty()) throw commandline::UsageError("session needs --microphone FILE, --system FILE or both");
    std::optional<velomir::StreamingModelVariant> variant;
    if (engineId) {
        variant = velomir::fromRawValue<velomir::StreamingModelVariant>(*engineId);
        if (!variant) throw std::invalid_argument("no streaming model '" + *engineId + "' (velomir-dev variants lists them)");
    }
    // Goes over every path before the session is built; the returned path is not used.
    for (const auto& source : sources) inputFile(source.file);

    velomir::SlidingWindowAsrSession session;
    try {
        if (variant) {
            // All engines are created on this thread before any audio flows, so the workers only
            // look theirs up.
            for (const auto& source : sources) session.createEngine(source.source, *variant);
            streamAtOnce(sources, [&](const SourceFile& source) {
                const auto engine = session.getEngine(source.source);
                // The recognizer works on the engine by reference; engine is declared first and
                // therefore outlives it.
                velomir::StreamingAsrManagerRecognizer recognizer(*engine);
                recognizer.start({});
                pushFile(source.file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { recognizer.feed(buffer); });
                return recognizer.finish();
            });
        } else {
            for (const auto& source : sources)
                session.createStream(source.source, velomir::SlidingWindowAsrConfig::defaultConfig());
            streamAtOnce(sources, [&](const SourceFile& source) {
                const auto stream = session.getStream(source.source);
                pushFile(source.file, [&](const avfoundation::AVAudioPCMBuffer& buffer) { stream->streamAudio(buffer); });
                // Called after pushFile has returned, so the whole file has been handed over
                // before the final text is asked for.
                return stream->finish();
            });
        }
    } catch (...) {
        // streamAtOnce joins its threads before it throws, so no worker is still using the session
        // when it is cleaned up; the exception then goes on to the caller.
        session.cleanup();
        throw;
    }
    for (const auto& source : sources)
        std::cout << velomir::caseName(source.source) << " final " << quotedPiece(source.transcript) << "\n";
    session.cleanup();
}

}  // namespace

CommandGroup sessionGroup() {
    return {"session",
            "streams one file per live source through one sliding-window session",
            {{"session [--microphone FILE] [--system FILE] [--engine ID]",
              "each FILE as its source's live audio, 100 ms at a time and both sources at once: a sliding-window\n"
              "      stream per source on the one loaded Parakeet v3 set, or with --engine a streaming model ID of the\n"
              "      catalogue (velomir-dev variants) per source; then \"SOURCE final \"TEXT\"\" per source, microphone\n"
              "      first, and the session's cleanup"}},
            runSession};
}

}  // namespace velomirdev
