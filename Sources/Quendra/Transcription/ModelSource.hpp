#pragma once
// Where the application fetches model files: the product's own model copy first and, when a
// download from there fails, the public model hub. Each attempt holds its base address for the
// downloads it makes itself (ModelRegistry::ScopedBaseURL), so the speech model, the voice
// detector and the speaker models can download at the same time without one attempt's fallback
// redirecting another's requests. The process-wide base is never changed here.
#include "Sources/Quendra/Transcription/ModelDownloadObserver.hpp"
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerModels.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/VAD/VadTypes.hpp"

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace velomir {
class OfflineDiarizerManager;
class VadManager;
}  // namespace velomir

namespace quendra {

struct ModelSources {
    std::string primary;   // $QUENDRA_MODELS when set (even empty), else our model copy
    std::string fallback;  // $QUENDRA_MODELS_FALLBACK when set, else the public model hub
    // $QUENDRA_MODELS was not set: the primary is our own model copy, which Linux machines do not
    // reach, rather than a mirror of the product's model sets (Parakeet Ultra among them); what
    // the public hub holds is then asked of it alone: the speech model is made from NVIDIA's
    // checkpoint there, the natural voice from Kokoro's export.
    bool primaryIsOwnCopy = false;

    bool mirrorGiven() const noexcept { return !primaryIsOwnCopy; }

    static ModelSources fromEnvironment();
    // fromEnvironment() worked out once, on first use, for the life of the process.
    static const ModelSources& shared();
};

// A model neither source gave: "Couldn't download the <model> (<size>) from <primary> or
// <fallback> (<error>). Set QUENDRA_MODELS to a mirror, or place the model folder at <folder>/."
// (the size only when a listing gave it; one address when both are the same, each without user
// information; <folder> is where the set must be). When the set on this machine was damaged
// (velomir::DamagedModelError) the damage is the reason: "The <model> in <folder> is damaged:
// <reason>. It was removed to be downloaded again, and that failed from <addresses>
// (<error>). ..." or, when it was kept (offline), "... Delete that folder so that it is
// downloaded again, or put a working copy of the model folder in its place." `underlying` is
// the reason's error.
class ModelUnavailable : public std::runtime_error {
public:
    ModelUnavailable(const std::string& modelName, const std::filesystem::path& modelFolder, const ModelSources& sources,
                     std::exception_ptr underlying, int64_t modelBytes = 0);
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

private:
    std::exception_ptr underlying_;
};

// Whether a model's failure is that no server answered at all (no network, no such host, every
// address closed): not a server's refusal, a damaged set or a full disk.
bool isConnectionFailure(const std::exception_ptr& error);

// What one attempt runs: the package's call, given the progress handler to pass it.
using ModelSourceAttempt = std::function<void(const velomir::DownloadProgressHandler& progress)>;

// Runs `operation` against the primary base; when it throws, logs "<logName>: download from our
// model copy <primary> failed (<error>); trying <fallback>" and runs it again against the
// fallback, held in the public hub's place (ModelRegistry::HubRole::publicHub); when that throws too, logs "<logName>: DOWNLOAD FAILED from both <primary> and
// <fallback>: <error>" and throws ModelUnavailable naming `logName` and `modelFolder` (where the
// set must be) with the reason and the model's size when a listing gave it. The reason is the
// second error, unless the first says more: the set on this machine was damaged, a file of this
// machine failed, or the first source answered where the fallback did not. A cancellation passes
// through unchanged, unlogged, and starts no second attempt. Every progress report reaches
// `observer`. Addresses are logged without user information. Blocks.
void withModelSources(const std::string& logName, const std::filesystem::path& modelFolder,
                      const ModelSourceAttempt& operation, const ModelSources& sources = ModelSources::shared(),
                      const ModelDownloadObserver& observer = {});

// `operation` against `source` alone, held in `role`: its failure logged ("<logName>: DOWNLOAD
// FAILED from <source>: <error>") and thrown as withModelSources throws it.
void withModelSource(const std::string& logName, const std::filesystem::path& modelFolder,
                     const ModelSourceAttempt& operation, const std::string& source,
                     const ModelDownloadObserver& observer = {},
                     velomir::ModelRegistry::HubRole role = velomir::ModelRegistry::HubRole::byAddress);

// AsrModels::downloadAndLoad of the version into the package's cache folder. Parakeet v3 without a
// mirror is asked of the fallback alone, the public hub or the mirror that replaces it, where the
// package makes it from NVIDIA's checkpoint (`checkpoint`); our own copy is not asked.
velomir::AsrModels downloadSpeechModel(const std::string& logName, velomir::AsrModelVersion version,
                                       const ModelSources& sources = ModelSources::shared(),
                                       const ModelDownloadObserver& observer = {},
                                       const velomir::ParakeetCheckpointSource& checkpoint = {});
// The voice detector's settings on every road: threshold 0.5, CPU and Neural Engine.
velomir::VadConfig voiceDetectorConfig();
// A ready voice detector, its model fetched when missing.
std::shared_ptr<velomir::VadManager> downloadVoiceDetector(
    const std::string& logName, const ModelSources& sources = ModelSources::shared());
// Brings the diarizer's model set in, reporting its download to the handler it is made with.
using SpeakerModelLoader =
    std::function<velomir::OfflineDiarizerModels::ModelSetLoader(velomir::DownloadProgressHandler)>;
// An offline diarizer with its models prepared in the package's cache folder (downloaded when
// missing, `observer` seeing the download).
std::unique_ptr<velomir::OfflineDiarizerManager> downloadSpeakerModels(
    const std::string& logName, const ModelSources& sources = ModelSources::shared(),
    const ModelDownloadObserver& observer = {},
    const SpeakerModelLoader& loader = &velomir::OfflineDiarizerModels::hubLoader);

// One line for a log: the full description alone when it already holds the localized one,
// else "<localized> [<full>]".
std::string describeError(const std::string& fullDescription, const std::string& localizedDescription);
std::string describeError(const std::exception_ptr& error);

}  // namespace quendra
