/*
 * Checks one named model by really loading it and reports the outcome as one line and an exit
 * status. runTestModelMode hands the name to checkModel, which picks a check; a check returns a
 * description on success and throws on failure. The exceptions are caught in that one place and
 * turned into the FAIL line, so a new check just has to throw. An unknown name comes back as an
 * empty optional and is kept apart from a failure by its own exit status.
 */
#include "Sources/Quendra/Shell/ModelChecks.hpp"

#include "Platform/Foundation/BundleResources.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Sources/Quendra/Transcription/SpeechModel.hpp"
#include "Sources/Quendra/Transcription/Transcriber.hpp"
#include "Sources/Quendra/Transcription/VoiceDetector.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include <chrono>
#include <unistd.h>

namespace quendra {
namespace {

using foundation::writeAll;

std::string checkSpeechModel(velomir::AsrModelVersion version) {
    // The transcriber is a temporary, dropped once load() returns; the name is reached only if
    // loading did not throw.
    Transcriber(version).load();
    return SpeechModel::displayName(version);
}

std::string checkSpeakerModels() {
    (void)downloadSpeakerModels("speaker models");
    return "speaker-label models";
}

// Loads the detector by the application's own road; the name says which road must have been
// taken, and one streaming step shows the model computes.
std::string checkVoiceDetector(bool mustBeBundled) {
    const LoadedVoiceDetector loaded = loadVoiceDetector();
    if (mustBeBundled && loaded.source != "bundled")
        throw checkError("the voice detector came from a download, not from inside the app (" +
                         foundation::mainBundlePath().string() + ")");
    if (!mustBeBundled && loaded.source != "downloaded")
        throw checkError("loaded the copy inside the app, so the download wasn't checked (set QUENDRA_SKIP_BUNDLED_VAD=1)");
    const std::vector<float> quiet(4096, 0.001f);
    // What the step returns is dropped: the check fails if the call throws, not because of the
    // score it gives.
    loaded.detector->processStreamingChunk(quiet, velomir::VadManager::makeStreamState());
    return "voice detector, " + loaded.source;
}

// The check of one name, returning the model's description; none for an unknown name.
std::optional<std::string> checkModel(const std::string& name) {
    // These names are matched exactly and are kept separately from testModelNames(), so a new
    // model has to be added in both places to be checked and also listed.
    if (name == "speech-ultra") return checkSpeechModel(velomir::AsrModelVersion::ultra);
    if (name == "speech-v3") return checkSpeechModel(velomir::AsrModelVersion::v3);
    if (name == "speakers") return checkSpeakerModels();
    if (name == "voice-detector" || name == "voice-detector-bundled")
        return checkVoiceDetector(name == "voice-detector-bundled");
    return std::nullopt;
}

}  // namespace

const std::vector<std::string>& testModelNames() {
    // The list is static, so the returned reference stays valid after the call.
    static const std::vector<std::string> names = {"speech-ultra", "speech-v3", "speakers", "voice-detector",
                                                   "voice-detector-bundled"};
    return names;
}

// What a failed check says: the check's own finding as it stands, any other error described.
std::string failureText(const std::exception_ptr& failure) {
    // Rethrowing is how the type behind the exception_ptr is found. A foundation::Error with
    // another domain or code leaves the block normally, and the empty catch-all takes the
    // remaining types, so both reach describeError below.
    try {
        std::rethrow_exception(failure);
    } catch (const foundation::Error& error) {
        if (error.is("Quendra", 1)) return error.what();
    } catch (...) {
    }
    return describeError(failure);
}

int runTestModelMode(const std::vector<std::string>& arguments) {
    // The caller must pass at least three arguments, as the name is the third.
    const std::string& name = arguments[2];
    const auto start = std::chrono::steady_clock::now();
    appLogToStandardOutput = true;
    try {
        const auto description = checkModel(name);
        if (!description) {
            std::string names;
            for (const auto& known : testModelNames()) names += (names.empty() ? "" : ", ") + known;
            writeAll(STDOUT_FILENO, "unknown model " + name + "; one of: " + names + "\n");
            return 2;
        }
        // The time spans the whole check, so it includes a download where one was needed.
        const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
        writeAll(STDOUT_FILENO, "ok " + name + " (" + *description + ", " + fixedColumn(seconds.count(), 1) + "s)\n");
        return 0;
    } catch (...) {
        writeAll(STDOUT_FILENO, "FAIL " + name + ": " + failureText(std::current_exception()) + "\n");
        return 1;
    }
}

}  // namespace quendra
