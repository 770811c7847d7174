/*
 * Fetches the speech, voice and speaker models from a primary address and, if that fails, from a
 * fallback. The download functions wrap their work in an operation and hand it to withModelSources
 * or withModelSource, which sets the base address for the length of one attempt, logs failures and
 * ends in ModelUnavailable. A watch on the progress reports remembers the model's size for that
 * error's message. Cancellation passes through unchanged, without a fallback or a log line. An
 * operation may run twice, so it must be able to start over.
 */
#include "Sources/Quendra/Transcription/ModelSource.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/ModelHub/DamagedModel.hpp"
#include "Velomir/ModelHub/ErrorChain.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/VAD/VadManager.hpp"

#include <atomic>

namespace quendra {
namespace {

// The product's own model service; its path "/models" is where the copies live.
constexpr const char* kOwnModelService = "https://models.quendra.app";

// What a log line may show of `text`: every base address in it without its user information.
std::string forLog(std::string text, const ModelSources& sources) {
    for (const std::string* base : {&sources.primary, &sources.fallback}) {
        const std::string clean = network::withoutUserInfo(*base);
        // An empty base must be skipped: it would be found at every position and the loop below
        // would never end. A base without user information needs no replacement.
        if (base->empty() || clean == *base) continue;
        // The search resumes behind the inserted text, so a replacement is never searched again
        // and the loop ends even if the shorter address contained the longer one.
        for (size_t at = text.find(*base); at != std::string::npos;
             at = text.find(*base, at + clean.size()))
            text.replace(at, base->size(), clean);
    }
    return text;
}

// Nests the underlying errors by recursion, each in the UserInfo of the one above: a file path and
// a cause give UserInfo={NSFilePath=..., NSUnderlyingError=Error Domain=...}. With neither, the
// UserInfo part is left out.
std::string fullDescription(const foundation::Error& error) {
    std::string text = "Error Domain=" + error.domain() + " Code=" + std::to_string(error.code()) +
                       " \"" + error.what() + "\"";
    std::string userInfo;
    if (error.filePath()) userInfo = "NSFilePath=" + error.filePath()->string();
    if (error.underlying())
        userInfo += (userInfo.empty() ? "" : ", ") + std::string("NSUnderlyingError=") +
                    fullDescription(*error.underlying());
    if (!userInfo.empty()) text += " UserInfo={" + userInfo + "}";
    return text;
}

// Rethrowing is the way to look inside an exception_ptr. The pointer must not be null, as
// std::rethrow_exception requires.
std::string whatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "unknown error";
    }
}

std::string unavailableDescription(const std::string& modelName, const std::filesystem::path& modelFolder,
                                   const ModelSources& sources, const std::exception_ptr& underlying,
                                   int64_t modelBytes) {
    // Equal addresses are named once; withModelSource relies on this when it passes its single
    // source as both.
    const std::string addresses =
        sources.primary == sources.fallback ? sources.primary : sources.primary + " or " + sources.fallback;
    std::string folder = modelFolder.string();
    if (!folder.ends_with('/')) folder += '/';
    const std::string placeACopy = " Set QUENDRA_MODELS to a mirror, or place the model folder at " + folder + ".";
    // A damaged set gets its own message because trying the download again is not always the cure.
    // If the folder is still there, the user is told to delete or replace it; if it was already
    // removed, the message gives the reason the new download failed.
    if (const auto* damaged = velomir::damagedModelIn(underlying)) {
        const std::string& reason = damaged->reason();
        const std::string fault = "The " + modelName + " in " + damaged->folder().string() + " is damaged: " + reason +
                                  (reason.ends_with('.') ? "" : ".");
        if (!damaged->removed())
            return forLog(fault + " Delete that folder so that it is downloaded again, or put a working copy of the "
                                  "model folder in its place.",
                          sources);
        return forLog(fault + " It was removed to be downloaded again, and that failed from " + addresses + " (" +
                          whatOf(damaged->downloadFailure()) + ")." + placeACopy,
                      sources);
    }
    // A size of 0 means that no progress report gave a total, so the brackets are left out instead
    // of showing zero bytes.
    const std::string size = modelBytes > 0 ? " (" + modelBytesText(modelBytes) + ")" : "";
    return forLog("Couldn't download the " + modelName + size + " from " + addresses + " (" + whatOf(underlying) + ")." +
                      placeACopy,
                  sources);
}

// Passes every report on to the observer and keeps the largest model size a listing gave, for
// the failure's message.
class SizeWatch {
public:
    // Keeps references, not copies, so the name and the observer must outlive the watch.
    SizeWatch(const std::string& modelName, const ModelDownloadObserver& observer)
        : modelName_(modelName), observer_(observer) {}
    // The handler points back to this watch and must not be called after it is gone.
    velomir::DownloadProgressHandler handler() {
        return [this](const velomir::DownloadProgress& progress) {
            // Raises the stored maximum without a lock, as reports may come from several threads.
            // A failed exchange reloads `seen`, so the loop stops once the stored value is as
            // large: with 100 stored and reports of 250 and 300 racing, 300 remains whichever
            // comes first.
            for (int64_t seen = bytes_.load(); progress.totalBytes > seen;)
                if (bytes_.compare_exchange_weak(seen, progress.totalBytes)) break;
            if (observer_) observer_(modelName_, progress);
        };
    }
    int64_t modelBytes() const { return bytes_.load(); }

private:
    const std::string& modelName_;
    const ModelDownloadObserver& observer_;
    std::atomic<int64_t> bytes_{0};
};

}  // namespace

// The message is built in the base class initializer, which runs before the members are
// initialized, so `underlying` is still intact there and is moved only afterwards.
ModelUnavailable::ModelUnavailable(const std::string& modelName, const std::filesystem::path& modelFolder,
                                   const ModelSources& sources, std::exception_ptr underlying, int64_t modelBytes)
    : std::runtime_error(unavailableDescription(modelName, modelFolder, sources, underlying, modelBytes)),
      underlying_(std::move(underlying)) {}

// Unwraps ModelUnavailable until it reaches the real cause. A damaged model is not a connection
// failure, even if fetching its replacement got no answer, since the damage is what has to be
// reported.
bool isConnectionFailure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ModelUnavailable& unavailable) {
        return isConnectionFailure(unavailable.underlying());
    } catch (...) {
    }
    return !velomir::damagedModelIn(error) && velomir::isNoAnswerFailure(error);
}

ModelSources ModelSources::fromEnvironment() {
    const auto& process = foundation::SystemProcessInfo::shared();
    const auto mirror = process.environment("QUENDRA_MODELS");
    // The last value is true only when QUENDRA_MODELS is unset. The fallback variable does not
    // affect it, so setting that one alone does not count as giving a mirror.
    return {mirror.value_or(std::string(kOwnModelService) + "/models"),
            process.environment("QUENDRA_MODELS_FALLBACK").value_or(velomir::ModelRegistry::publicHubURL), !mirror};
}

const ModelSources& ModelSources::shared() {
    // The environment is read once, at the first call; later changes to the variables have no
    // effect here. Initialization of a local static is thread-safe.
    static const ModelSources sources = fromEnvironment();
    return sources;
}

void withModelSources(const std::string& logName, const std::filesystem::path& modelFolder,
                      const ModelSourceAttempt& operation, const ModelSources& sources,
                      const ModelDownloadObserver& observer) {
    // One watch covers both attempts, so a size learned from the primary is still known when the
    // fallback fails before listing anything.
    SizeWatch watch(logName, observer);
    std::exception_ptr firstFailure;
    try {
        // The scope ends before a handler below runs, so the primary's base address is no longer
        // held when the fallback sets its own.
        velomir::ModelRegistry::ScopedBaseURL base(sources.primary);
        operation(watch.handler());
        return;
    } catch (const foundation::CancellationError&) {
        throw;  // a cancelled attempt is no failed source: nothing more is tried
    } catch (...) {
        // Kept beyond this handler, because which of the two failures to report is decided only
        // after the fallback has failed too.
        firstFailure = std::current_exception();
        appLog(forLog(logName + ": download from our model copy " + sources.primary + " failed (" +
                          describeError(std::current_exception()) + "); trying " + sources.fallback,
                      sources));
    }
    try {
        // The fallback takes the public hub's place: what the package makes of the makers'
        // weights there, it makes of the fallback's.
        velomir::ModelRegistry::ScopedBaseURL base(sources.fallback, velomir::ModelRegistry::HubRole::publicHub);
        operation(watch.handler());
    } catch (const foundation::CancellationError&) {
        throw;  // a cancelled attempt is no missing model
    } catch (...) {
        appLog(forLog(logName + ": DOWNLOAD FAILED from both " + sources.primary + " and " +
                          sources.fallback + ": " + describeError(std::current_exception()),
                      sources));
        // The first real reason wins: the set on this machine found damaged, a failure on this
        // machine (a full disk), or our copy's bad answer when the fallback could not be reached
        // at all; the fallback's "could not connect" would hide any of them.
        const auto fallbackFailure = std::current_exception();
        // If the primary answered with an error and the fallback gave no answer, the first failure
        // is reported. If neither answered, the fallback's is, unless one of the other two
        // conditions holds.
        const bool firstIsTheReason =
            (velomir::damagedModelIn(firstFailure) && !velomir::damagedModelIn(fallbackFailure)) ||
            velomir::isLocalFileFailure(firstFailure) ||
            (velomir::isNoAnswerFailure(fallbackFailure) && !velomir::isNoAnswerFailure(firstFailure));
        auto reason = firstIsTheReason ? firstFailure : fallbackFailure;
        throw ModelUnavailable(logName, modelFolder, sources, reason, watch.modelBytes());
    }
}

void withModelSource(const std::string& logName, const std::filesystem::path& modelFolder,
                     const ModelSourceAttempt& operation, const std::string& source,
                     const ModelDownloadObserver& observer, velomir::ModelRegistry::HubRole role) {
    SizeWatch watch(logName, observer);
    // The single source stands in both places, so the error message names one address and forLog
    // works as it does for two.
    const ModelSources only{source, source};
    try {
        velomir::ModelRegistry::ScopedBaseURL base(source, role);
        operation(watch.handler());
    } catch (const foundation::CancellationError&) {
        throw;
    } catch (...) {
        appLog(forLog(logName + ": DOWNLOAD FAILED from " + source + ": " + describeError(std::current_exception()), only));
        throw ModelUnavailable(logName, modelFolder, only, std::current_exception(), watch.modelBytes());
    }
}

velomir::AsrModels downloadSpeechModel(const std::string& logName, velomir::AsrModelVersion version,
                                       const ModelSources& sources, const ModelDownloadObserver& observer,
                                       const velomir::ParakeetCheckpointSource& checkpoint) {
    std::optional<velomir::AsrModels> models;
    const auto folder = velomir::AsrModels::defaultCacheDirectory(version);
    // The address is not an argument: the base set by the wrapper around this call decides where
    // it downloads from. That lets the same lambda serve either source, and a second run simply
    // overwrites `models`.
    const auto attempt = [&](const velomir::DownloadProgressHandler& progress) {
        models = velomir::AsrModels::downloadAndLoad(std::nullopt, std::nullopt, version,
                                                     velomir::ParakeetEncoderPrecision::int8, std::nullopt, progress,
                                                     checkpoint);
    };
    // Without a mirror our own copy of v3 is not asked: the set is made from the maker's
    // checkpoint on the public hub.
    if (version == velomir::AsrModelVersion::v3 && !sources.mirrorGiven())
        withModelSource(logName, folder, attempt, sources.fallback, observer, velomir::ModelRegistry::HubRole::publicHub);
    else
        withModelSources(logName, folder, attempt, sources, observer);
    // The wrappers return normally only after an attempt has completed and throw otherwise, so
    // `models` holds a value here.
    return std::move(*models);
}

velomir::VadConfig voiceDetectorConfig() {
    return {0.5f, false, coreml::MLComputeUnits::cpuAndNeuralEngine};
}

std::shared_ptr<velomir::VadManager> downloadVoiceDetector(const std::string& logName,
                                                           const ModelSources& sources) {
    std::shared_ptr<velomir::VadManager> detector;
    // No observer is passed for this model, so its callers get no progress reports.
    withModelSources(
        logName, velomir::MLModelConfigurationUtils::defaultModelsDirectory(velomir::Repo::vad),
        [&](const velomir::DownloadProgressHandler& progress) {
            detector = std::make_shared<velomir::VadManager>(voiceDetectorConfig(), std::nullopt, progress);
        },
        sources);
    return detector;
}

std::unique_ptr<velomir::OfflineDiarizerManager> downloadSpeakerModels(const std::string& logName,
                                                                       const ModelSources& sources,
                                                                       const ModelDownloadObserver& observer,
                                                                       const SpeakerModelLoader& loader) {
    std::unique_ptr<velomir::OfflineDiarizerManager> manager;
    withModelSources(
        logName, velomir::MLModelConfigurationUtils::defaultModelsDirectory(velomir::Repo::diarizer),
        [&](const velomir::DownloadProgressHandler& progress) {
            // A second attempt replaces the manager left by a failed first one, so nothing half
            // prepared carries over from one source to the next.
            manager = std::make_unique<velomir::OfflineDiarizerManager>(velomir::OfflineDiarizerConfig::defaults(),
                                                                        loader(progress));
            // Preparing belongs inside the attempt: if it throws, the source counts as failed and
            // the fallback is tried. After the wrapper it would escape without either.
            manager->prepareModels();
        },
        sources, observer);
    return manager;
}

std::string describeError(const std::string& fullDescription, const std::string& localizedDescription) {
    // Avoids saying the same thing twice: the short text is put in front only when the full one
    // lacks it. Thus "disk full" with a full text of "Code=5" gives "disk full [Code=5]".
    if (fullDescription.find(localizedDescription) != std::string::npos) return fullDescription;
    return localizedDescription + " [" + fullDescription + "]";
}

// foundation::Error is caught first because it carries a domain, a code and causes that what()
// alone would lose. For other exceptions both texts are the same, so the message comes back
// unchanged. A null pointer gives an empty string.
std::string describeError(const std::exception_ptr& error) {
    if (!error) return std::string();
    try {
        std::rethrow_exception(error);
    } catch (const foundation::Error& platformError) {
        return describeError(fullDescription(platformError), platformError.what());
    } catch (const std::exception& other) {
        return describeError(other.what(), other.what());
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace quendra
