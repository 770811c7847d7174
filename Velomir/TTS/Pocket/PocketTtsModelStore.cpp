/*
 * Loads the models and constants of one language pack and hands them out under a mutex. The load
 * function fetches the pack, then fills the members through loadPack or, for the aneState
 * placement, loadStateModels; until then the model getters throw modelNotFound, while the key
 * getters return an empty optional. Voices are fetched on request and cached by name, which needs
 * the folder that load records. Cloning needs loadMimiEncoderIfNeeded first, and uses a speaker
 * projection read from disk when the encoder is the shared one.
 */
#include "Velomir/TTS/Pocket/PocketTtsModelStore.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

#include <chrono>

namespace velomir {

namespace fs = std::filesystem;
namespace Names = ModelNames::PocketTTS;
using coreml::MLComputeUnits;

namespace {

// Floats expected in each of the two projection files: 32768 values of 4 bytes make 131072 bytes.
constexpr std::size_t projectionValues = 32768;
constexpr const char* stateNeedsNewerSystem =
    "PocketTTS `.aneState` placement requires a model runtime with stateful, multifunction Core ML models (MLState).";

using Clock = std::chrono::steady_clock;

std::string secondsSince(Clock::time_point start) { return foundation::fixedDecimal(foundation::secondsSince(start), 2); }

coreml::MLModelConfiguration configuration(MLComputeUnits units, std::optional<std::string> function = std::nullopt) {
    coreml::MLModelConfiguration result;
    result.computeUnits = units;
    result.functionName = std::move(function);
    return result;
}

std::string unitsOf(const PocketTtsModelStore::ModelRef& model) {
    return computeUnitsDescription(model->configuration().computeUnits);
}

bool isPresent(const fs::path& path) {
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return fs::exists(path, error);
}

// The file names of the conditioning and flow-LM models of a plain placement.
std::pair<std::string, std::string> stepModelFiles(PocketTtsModelPlacement placement, PocketTtsPrecision precision) {
    // The ane placement has fixed file names, so the precision has no effect there; otherwise it
    // selects only the flow-LM file.
    if (placement == PocketTtsModelPlacement::ane)
        return {std::string(Names::condPrefillAneFile), std::string(Names::flowLMStepAneFile)};
    return {std::string(Names::condPrefillFile), Names::flowLMStepFile(precision)};
}

}  // namespace

PocketTtsModelStore::PocketTtsModelStore(PocketTtsLanguage language, std::optional<fs::path> directory,
                                         PocketTtsPrecision precision, PocketTtsModelPlacement placement,
                                         PocketTtsComputeUnits computeUnits, bool statefulModelsSupported)
    : directory_(std::move(directory)), language_(language), precision_(precision), placement_(placement),
      computeUnits_(computeUnits), statefulModelsSupported_(statefulModelsSupported) {}

PocketTtsModelStore::~PocketTtsModelStore() = default;

// Takes no lock itself, so the caller must hold mutex_. Either member is enough, because a plain
// load sets the first and a state load the second.
bool PocketTtsModelStore::isLoaded() const { return condStepModel_ || stateModelsStore_; }

PocketTtsModelStore::ModelRef PocketTtsModelStore::open(const fs::path& languageFolder, const std::string& file,
                                                        const coreml::MLModelConfiguration& configuration) const {
    auto model = coreml::MLModel::load(languageFolder / file, configuration);
    logger_.info("Loaded " + file + " (computeUnits=" + unitsOf(model) + ")");
    return model;
}

void PocketTtsModelStore::load() {
    {
        std::lock_guard lock(mutex_);
        if (isLoaded()) return;
    }
    // The mutex is free here, so getters are not held up by a download; this is why the loaded
    // check has to be made again below.
    const fs::path folder =
        PocketTtsResourceDownloader::ensureLanguagePack(language_, directory_, precision_, placement_);
    std::lock_guard lock(mutex_);
    if (isLoaded()) return;  // another load finished while this one downloaded
    // Set before any model is opened, so it stays set if the load then throws. That does not block
    // a retry, since isLoaded looks only at the models.
    languageRootDirectory_ = folder;
    logger_.info("Loading PocketTTS CoreML models (language=" + std::string(rawValue(language_)) +
                 ", precision=" + std::string(rawValue(precision_)) + ")...");
    if (placement_ == PocketTtsModelPlacement::aneState) {
        if (!statefulModelsSupported_) throw PocketTTSError::processingFailed(stateNeedsNewerSystem);
        loadStateModels(folder);
    } else {
        loadPack(folder);
    }
}

// Runs with mutex_ held by load. Models, keys and constants are gathered in locals first, so an
// exception while opening or discovering leaves the members as they were.
void PocketTtsModelStore::loadPack(const fs::path& folder) {
    const auto units = computeUnits_.resolved(placement_);
    const auto start = Clock::now();
    const auto [condFile, flowFile] = stepModelFiles(placement_, precision_);
    auto cond = open(folder, condFile, configuration(units.conditioner));
    auto flow = open(folder, flowFile, configuration(units.flowLM));
    auto decoder = open(folder, std::string(Names::flowDecoderFusedFile), configuration(units.flowDecoder));
    auto mimi = open(folder, std::string(Names::mimiDecoderFile), configuration(units.mimiDecoder));

    const int layers = layerCount(language_);
    PocketTtsLayerKeys condKeys, flowKeys;
    // For ane the keys come from the layer count alone; for the other plain placements they are
    // looked up in each model's own description.
    if (placement_ == PocketTtsModelPlacement::ane) {
        condKeys = PocketTtsLayerKeys::ane(layers, false);
        flowKeys = PocketTtsLayerKeys::ane(layers, true);
    } else {
        condKeys = PocketTtsLayerKeys::discover(cond->modelDescription(), false, layers, "cond_prefill");
        flowKeys = PocketTtsLayerKeys::discover(flow->modelDescription(), true, layers, "flowlm_step");
    }
    auto mimiKeys = PocketTtsMimiKeys::discover(mimi->modelDescription());
    logger_.info("All PocketTTS models loaded in " + secondsSince(start) + "s");
    auto constants = PocketTtsConstantsLoader::loadConstants(folder);

    // Only a load that got every part counts as loaded.
    condStepModel_ = cond;
    condPrefillModel_ = std::move(cond);
    flowlmStepModel_ = std::move(flow);
    flowDecoderModel_ = std::move(decoder);
    mimiDecoderModel_ = std::move(mimi);
    condLayerKeys_ = condKeys;
    condPrefillLayerKeys_ = std::move(condKeys);
    flowlmLayerKeys_ = std::move(flowKeys);
    mimiDecoderKeysCache_ = std::move(mimiKeys);
    constantsBundle_ = std::move(constants);
    logger_.info("PocketTTS constants loaded");
}

// Also runs under the lock taken by load. It leaves the conditioner, flow-LM and flow decoder
// models and all layer keys unset, so with this placement condStep, flowlmStep and flowDecoder
// throw and hasCondPrefill is false, while mimiDecoder and constants work as usual.
void PocketTtsModelStore::loadStateModels(const fs::path& folder) {
    const auto start = Clock::now();
    // Only the flowLM and mimiDecoder choices are read on this path; each has its own default when
    // not given.
    const auto flowUnits = computeUnits_.flowLM.value_or(MLComputeUnits::cpuAndNeuralEngine);
    const fs::path bundle = folder / Names::pocketStateFile;
    // The same bundle is opened twice, once for each function, with equal compute units. That is
    // why the log line below can report the units of just one of them.
    PocketTtsStateModels models{coreml::MLModel::load(bundle, configuration(flowUnits, std::string(Names::StateFunction::prefill))),
                                coreml::MLModel::load(bundle, configuration(flowUnits, std::string(Names::StateFunction::generate)))};
    logger_.info("Loaded " + std::string(Names::pocketStateFile) +
                 " (functions: prefill, generate; computeUnits=" + unitsOf(models.generate) + ")");
    auto mimi = coreml::MLModel::load(folder / Names::mimiDecoderFile,
                                      configuration(computeUnits_.mimiDecoder.value_or(MLComputeUnits::cpuOnly)));
    auto mimiKeys = PocketTtsMimiKeys::discover(mimi->modelDescription());
    logger_.info("Loaded " + std::string(Names::mimiDecoderFile) + " (computeUnits=" + unitsOf(mimi) + ")");
    logger_.info("PocketTTS state-pipeline models loaded in " + secondsSince(start) + "s");
    auto constants = PocketTtsConstantsLoader::loadConstants(folder);

    // From here on isLoaded is true, so everything that is likely to fail has to happen above this
    // line.
    stateModelsStore_ = std::move(models);
    mimiDecoderModel_ = std::move(mimi);
    mimiDecoderKeysCache_ = std::move(mimiKeys);
    constantsBundle_ = std::move(constants);
    logger_.info("PocketTTS constants loaded");
}

// Returns a copy, so the caller's value stays valid after the getter releases the mutex.
template <typename T> T PocketTtsModelStore::required(const std::optional<T>& field, const char* message) const {
    if (!field) throw PocketTTSError::modelNotFound(message);
    return *field;
}

namespace {

// The counterpart of required for shared pointers, where null means not loaded. The returned
// reference keeps the model alive on its own.
PocketTtsModelStore::ModelRef requiredModel(const PocketTtsModelStore::ModelRef& model, const char* message) {
    if (!model) throw PocketTTSError::modelNotFound(message);
    return model;
}

}  // namespace

PocketTtsModelStore::ModelRef PocketTtsModelStore::condStep() {
    std::lock_guard lock(mutex_);
    return requiredModel(condStepModel_, "PocketTTS cond_step model not loaded");
}
PocketTtsModelStore::ModelRef PocketTtsModelStore::condPrefill() {
    std::lock_guard lock(mutex_);
    return requiredModel(condPrefillModel_, "PocketTTS cond_prefill model not loaded");
}
bool PocketTtsModelStore::hasCondPrefill() {
    std::lock_guard lock(mutex_);
    return condPrefillModel_ != nullptr;
}
PocketTtsModelStore::ModelRef PocketTtsModelStore::flowlmStep() {
    std::lock_guard lock(mutex_);
    return requiredModel(flowlmStepModel_, "PocketTTS flowlm_step model not loaded");
}
PocketTtsModelStore::ModelRef PocketTtsModelStore::flowDecoder() {
    std::lock_guard lock(mutex_);
    return requiredModel(flowDecoderModel_, "PocketTTS flow_decoder model not loaded");
}
PocketTtsModelStore::ModelRef PocketTtsModelStore::mimiDecoder() {
    std::lock_guard lock(mutex_);
    return requiredModel(mimiDecoderModel_, "PocketTTS mimi_decoder model not loaded");
}
PocketTtsConstantsBundle PocketTtsModelStore::constants() {
    std::lock_guard lock(mutex_);
    return required(constantsBundle_, "PocketTTS constants not loaded");
}
fs::path PocketTtsModelStore::repositoryDirectory() {
    std::lock_guard lock(mutex_);
    return required(languageRootDirectory_, "PocketTTS repository not loaded");
}
// This and the other key getters do not throw when nothing is loaded; the caller has to check for
// an empty optional.
std::optional<PocketTtsLayerKeys> PocketTtsModelStore::condLayerKeys() {
    std::lock_guard lock(mutex_);
    return condLayerKeys_;
}
std::optional<PocketTtsLayerKeys> PocketTtsModelStore::condPrefillLayerKeys() {
    std::lock_guard lock(mutex_);
    return condPrefillLayerKeys_;
}
std::optional<PocketTtsLayerKeys> PocketTtsModelStore::flowlmLayerKeys() {
    std::lock_guard lock(mutex_);
    return flowlmLayerKeys_;
}
std::optional<PocketTtsMimiKeys> PocketTtsModelStore::mimiDecoderKeys() {
    std::lock_guard lock(mutex_);
    return mimiDecoderKeysCache_;
}
std::optional<PocketTtsStateModels> PocketTtsModelStore::stateModels() {
    std::lock_guard lock(mutex_);
    return stateModelsStore_;
}

PocketTtsVoiceData PocketTtsModelStore::voiceData(const std::string& voiceName) {
    fs::path folder;
    {
        std::lock_guard lock(mutex_);
        if (const auto cached = voiceCache_.find(voiceName); cached != voiceCache_.end()) return cached->second;
        // Copied while locked, because the fetch below runs without the mutex. Throws
        // modelNotFound if load has not yet recorded a folder.
        folder = required(languageRootDirectory_, "PocketTTS repository not loaded");
    }
    auto voice = PocketTtsResourceDownloader::ensureVoice(voiceName, language_, folder);
    std::lock_guard lock(mutex_);
    // Two threads may fetch the same voice at once. The entry stored first is kept, and both
    // callers get that one. A fetch that throws stores nothing, so the next call tries again.
    return voiceCache_.try_emplace(voiceName, std::move(voice)).first->second;
}

// Does not depend on load having run, since it works from directory_ rather than from the recorded
// language folder.
void PocketTtsModelStore::loadMimiEncoderIfNeeded() {
    {
        std::lock_guard lock(mutex_);
        if (mimiEncoderModel_) return;
    }
    const auto units = configuration(computeUnits_.mimiEncoder.value_or(MLComputeUnits::cpuAndGPU));
    std::optional<fs::path> packLocal;
    // For english packLocal stays empty, which selects the shared encoder in the line after.
    if (language_ != PocketTtsLanguage::english)
        packLocal = PocketTtsResourceDownloader::ensurePackMimiEncoder(language_, directory_);
    const fs::path bundle = packLocal ? *packLocal : PocketTtsResourceDownloader::ensureMimiEncoder(directory_);
    std::lock_guard lock(mutex_);
    // Another thread may have opened the encoder during the download; its model and flag are then
    // kept as a matching pair.
    if (mimiEncoderModel_) return;
    logger_.info(packLocal ? "Loading pack-local Mimi encoder (" + std::string(rawValue(language_)) + ")..."
                           : std::string("Loading Mimi encoder for voice cloning..."));
    const auto start = Clock::now();
    mimiEncoderModel_ = coreml::MLModel::load(bundle, units);
    // Set only after the model has opened, so a failed open changes neither member and a later
    // call starts over. The flag later decides whether cloning uses a projection.
    mimiEncoderIsPackLocal_ = packLocal.has_value();
    logger_.info("Mimi encoder loaded in " + secondsSince(start) + "s");
}

PocketTtsModelStore::ModelRef PocketTtsModelStore::mimiEncoder() {
    std::lock_guard lock(mutex_);
    return requiredModel(mimiEncoderModel_, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first.");
}

// Also false while no encoder is loaded, so the answer means something only after
// loadMimiEncoderIfNeeded.
bool PocketTtsModelStore::mimiEncoderIsPackLocal() {
    std::lock_guard lock(mutex_);
    return mimiEncoderIsPackLocal_;
}

// Looks only at the disk: it downloads nothing and ignores whether an encoder is already open.
// Before a folder is recorded the answer is false, even if the files exist.
bool PocketTtsModelStore::isMimiEncoderAvailable() {
    std::lock_guard lock(mutex_);
    if (!languageRootDirectory_) return false;
    return isPresent(*languageRootDirectory_ / Names::mimiEncoderV3File) ||
           isPresent(languageRootDirectory_->parent_path().parent_path() / Names::mimiEncoderV2File);
}

// Only a complete result is cached. After a failure the files are read again on the next call, so
// files that arrive later are picked up, and the warnings can repeat.
std::optional<PocketTtsModelStore::SpeakerProjection> PocketTtsModelStore::speakerProjection() {
    std::lock_guard lock(mutex_);
    if (speakerProjectionCache_) return speakerProjectionCache_;
    if (!languageRootDirectory_) return std::nullopt;
    const fs::path repository = languageRootDirectory_->parent_path().parent_path();
    // This matrix sits at the repository root, the other file in the language's own constants
    // folder. If this one fails, the second is not read.
    auto pinv = readFloatFile(repository / Names::encoderRecoverPinvFile, projectionValues);
    std::optional<std::vector<float>> target;
    if (pinv)
        target = readFloatFile(*languageRootDirectory_ / Names::constantsDirectory / Names::speakerProjectionWeightFile,
                               projectionValues);
    // Both halves are needed; one alone counts as no projection. The assignment fills the cache
    // and returns a copy of it.
    if (pinv && target) return speakerProjectionCache_ = SpeakerProjection{std::move(*pinv), std::move(*target)};
    const std::string name(rawValue(language_));
    // The warning depends on the pack: 24 layers point to the two projection files, fewer layers
    // in a language other than english to the missing pack-local encoder. Any other english pack
    // gets an empty result without either message.
    if (layerCount(language_) == 24)
        logger_.warning("PocketTTS speaker projection assets missing for " + name +
                        " (need encoder_recover_pinv.bin at repo root and speaker_proj_weight.bin in constants_bin). "
                        "Live voice cloning will not place the voice correctly until they are available (#793).");
    else if (language_ != PocketTtsLanguage::english)
        logger_.warning("PocketTTS live voice cloning for the " + name +
                        " (6-layer) pack requires the pack-local mimi_encoderv3.mlmodelc, which is unavailable \u2014 "
                        "the shared-encoder fallback produces garbled/truncated output for this pack. Retry once the "
                        "encoder can be downloaded, or use the 24-layer variant (" + name + "_24l) (#793).");
    return std::nullopt;
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoiceFromFile(const fs::path& audioFile) {
    // The audio is read before the encoder is looked up, so an unreadable file is reported ahead
    // of an encoder that is not loaded.
    return cloneVoiceFromSamples(PocketTtsVoiceCloner::loadAudio(audioFile));
}

PocketTtsVoiceData PocketTtsModelStore::cloneVoiceFromSamples(std::span<const float> samples) {
    // Each of these calls locks mutex_ for itself. The mutex is not recursive, so this method must
    // not hold it; the cloning itself then runs unlocked and does not block other callers.
    const auto encoder = mimiEncoder();
    const auto projection = mimiEncoderIsPackLocal() ? std::nullopt : speakerProjection();
    return PocketTtsVoiceCloner::cloneVoice(samples, *encoder, projection);
}

// Takes no lock and touches no member but the logger, which lets speakerProjection call it while
// holding mutex_.
std::optional<std::vector<float>> PocketTtsModelStore::readFloatFile(const fs::path& file, std::size_t count) const {
    const auto ignoring = [&](const std::string& reason) {
        logger_.warning("PocketTTS projection file " + file.filename().string() + " " + reason + "; ignoring.");
        return std::nullopt;
    };
    const auto wrongSize = [&](std::uintmax_t size) {
        return ignoring("has " + std::to_string(size) + " bytes, expected " + std::to_string(count * 4));
    };
    std::vector<std::uint8_t> bytes;
    try {
        bytes = foundation::readFileBytes(file, count * 4);  // a longer file is told before it is read
    } catch (const foundation::FileTooLargeError& error) {
        return wrongSize(error.size());
    } catch (const std::exception&) {
        // A file that is missing or cannot be read gives an empty result without a warning here,
        // unlike one of the wrong size or with bad values.
        return std::nullopt;
    }
    // The read limit catches only files that are too long; this catches short ones. With 32768
    // values, a file of 131068 bytes is one float short and is ignored.
    if (bytes.size() != count * 4) return wrongSize(bytes.size());
    auto values = foundation::littleEndianFloats(bytes);
    // A single NaN or infinity discards the whole file, so it cannot spread into a cloned voice.
    if (!foundation::allFinite(values)) return ignoring("holds a value that is not a finite number");
    return values;
}

}  // namespace velomir
