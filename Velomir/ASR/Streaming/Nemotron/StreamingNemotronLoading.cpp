// The English Nemotron recognizer's models: fetched through the model cache, loaded, probed,
// installed together, released; and the stream's fresh state.
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.hpp"
#include "Velomir/ASR/Streaming/Nemotron/StreamingNemotronModels.hpp"
#include "Velomir/ASR/EncoderCacheManager.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"

namespace velomir {
namespace {

// Brings a set of models into the recognizer without disturbing the one in use until the new one
// has proved itself. loadModels(from) loads into a local set, probes its encoder and hands it to
// install, which swaps the members inside one calls_.run; downloadAndLoadModels fetches the folder
// first and then takes the same path. config_ sizes the caches and the decoder state, so install
// sets it before resetStatesLocked builds them. cleanup releases the models and the state, but not
// the configuration.
constexpr const char* kZeroEncoderMessage =
    "Nemotron int8 encoder returned all-zero output on a load-time probe \u2014 the encoder program did not "
    "instantiate on this computer. This is a known cold-start failure; re-download or update the encoder "
    "model.";

}  // namespace

void StreamingNemotronAsrManager::loadModels(const std::filesystem::path& from) {
    logger_.info("Loading Nemotron CoreML models from " + from.string() + "...");
    auto models = StreamingNemotronModels::load(from, config(), mlConfiguration(), logger_);
    // The probe gets the new set's own configuration, since config_ still describes the set in
    // use.
    if (!probeEncoder(*models.encoder, models.config))
        throw ASRError::encoderInstantiationFailed(kZeroEncoderMessage);
    // Read before the move below, which hands `models` over.
    const auto chunkMs = models.config.chunkMs;
    install(std::move(models));
    logger_.info("Nemotron models loaded successfully (" + std::to_string(chunkMs) + "ms chunks).");
}

// One prediction on fresh caches with a fixed ramp of mel values: true when any element of
// "encoded" is not zero.
bool StreamingNemotronAsrManager::probeEncoder(const coreml::MLModel& encoder,
                                               const NemotronStreamingConfig& config) const {
    auto mel = coreml::MLMultiArray::make({1, config.melFeatures, config.totalMelFrames},
                                          coreml::MLMultiArrayDataType::float32);
    float* values = mel->data<float>();
    // Values run from 0.10 to 0.26 and repeat every 17 elements (i = 20 gives 3 × 0.01 + 0.1 =
    // 0.13). None of them is zero, so the encoder is not probed with silence-like zeros.
    for (std::size_t i = 0; i < mel->count(); ++i) values[i] = float(i % 17) * 0.01f + 0.1f;
    const auto step = runNemotronEncoder(encoder, std::move(mel),
                                         NemotronEncoderCaches::initial(config.cacheChannelShape, config.cacheTimeShape));
    // A missing output is reported as an error of its own; returning false would present it as an
    // encoder that answered zeros.
    if (!step.encoded) throw ASRError::processingFailed("Encoder probe produced no `encoded` output");
    for (std::size_t i = 0; i < step.encoded->count(); ++i)
        if (float(step.encoded->value(i)) != 0.0f) return true;
    return false;
}

void StreamingNemotronAsrManager::downloadAndLoadModels(const std::optional<std::filesystem::path>& to,
                                                        const std::optional<coreml::MLModelConfiguration>& configuration,
                                                        DownloadProgressHandler progressHandler) {
    // The lock covers this assignment alone and is released at the end of the block, before the
    // download begins. The new configuration stays stored even if the download or the load fails
    // later.
    if (configuration) {
        const auto lock = calls_.lock();
        mlConfiguration_ = *configuration;
    }
    ModelHub::LoadRequest request;
    request.repo = repo(requestedChunkSize_.value_or(NemotronChunkSize::ms2240));
    request.directory = to ? *to : MLModelConfigurationUtils::defaultModelsDirectory();
    request.config = DownloadConfig::defaults();
    request.progressHandler = std::move(progressHandler);
    const auto folder = request.directory / folderName(request.repo);
    // The load is passed in as a callback, so an error from it, a refused probe included, goes
    // through the model cache's recovery before it reaches the caller.
    ModelHub::loadWithRecoveryRunning(request, StreamingNemotronModels::requiredFiles(), [&] { loadModels(folder); });
}

void StreamingNemotronAsrManager::loadModels() { downloadAndLoadModels(); }

void StreamingNemotronAsrManager::install(StreamingNemotronModels models) {
    calls_.run([&] {
        const auto previous = config_;
        // Has to precede resetStatesLocked, which reads the shapes from config_. If an allocation
        // fails the old geometry is put back, and the old models still match it because none has
        // been replaced yet.
        config_ = models.config;
        try {
            resetStatesLocked();
        } catch (...) {
            config_ = previous;
            throw;
        }
        melExtractor_ = std::move(models.melExtractor);
        encoder_ = std::move(models.encoder);
        decoder_ = std::move(models.decoder);
        joint_ = std::move(models.joint);
        // Assigned even when the new set has no fused model: a leftover from the previous set
        // would keep decodeFrames on the fused path.
        decoderJoint_ = std::move(models.decoderJoint);
        tokenizer_ = std::move(models.tokenizer);
    });
}

void StreamingNemotronAsrManager::resetStates() {
    calls_.run([&] { resetStatesLocked(); });
}

void StreamingNemotronAsrManager::resetStatesLocked() {
    // Everything is built in locals first and stored at the end, so a failed allocation leaves the
    // previous caches and state whole. install relies on this when it restores the configuration.
    auto caches = NemotronEncoderCaches::initial(config_.cacheChannelShape, config_.cacheTimeShape);
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    DecoderState state{EncoderCacheManager::makeZeroedArray(stateShape, coreml::MLMultiArrayDataType::float32),
                       EncoderCacheManager::makeZeroedArray(stateShape, coreml::MLMultiArrayDataType::float32),
                       std::int32_t(config_.blankIdx)};
    caches_ = std::move(caches);
    melCache_.reset();
    decoderState_ = std::move(state);
}

void StreamingNemotronAsrManager::cleanup() {
    calls_.run([&] {
        // Runs first because it renews the caches and the decoder state; released before it, they
        // would be there again afterwards.
        resetLocked();
        melExtractor_.reset();
        encoder_.reset();
        decoder_.reset();
        joint_.reset();
        decoderJoint_.reset();
        tokenizer_.reset();
        caches_.reset();
        melCache_.reset();
        decoderState_.reset();
    });
    logger_.info("StreamingNemotronAsrManager resources cleaned up");
}

}  // namespace velomir
