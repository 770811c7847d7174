// The end-of-utterance recognizer's models: fetched through the model cache, loaded, installed
// together, released; and the dump of the mel features the encoder saw.
#include "Velomir/ASR/Streaming/RnntDecoder.hpp"
#include "Velomir/ASR/Streaming/StreamingEouAsrManager.hpp"
#include "Velomir/ASR/Streaming/StreamingEouModels.hpp"
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <nlohmann/json.hpp>

namespace velomir {

// The whole set is loaded before install touches the manager, so an exception while loading leaves
// the models in use as they were.
void StreamingEouAsrManager::loadModels(const std::filesystem::path& from) {
    logger_.info("Loading CoreML models from " + from.string() + "...");
    const auto models = StreamingEouModels::load(from, configuration(), logger_);
    install(models);
    logger_.info("Models loaded successfully.");
}

void StreamingEouAsrManager::loadModels(const std::optional<std::filesystem::path>& to,
                                        const std::optional<coreml::MLModelConfiguration>& configuration,
                                        DownloadProgressHandler progressHandler) {
    // This must come before the hub request, because the path overload run by the callback reads
    // the stored configuration. It stays in force even if the load then fails.
    if (configuration) setConfiguration(*configuration);
    ModelHub::LoadRequest request;
    request.repo = StreamingEouModels::repo(chunkSize_);
    request.directory = to.value_or(StreamingEouModels::defaultBaseFolder());
    request.config = DownloadConfig::defaults();
    request.progressHandler = std::move(progressHandler);
    const auto folder = request.directory / folderName(request.repo);
    // The callback holds folder and this by reference, so it is valid only while this call runs.
    ModelHub::loadWithRecoveryRunning(request, ModelNames::ParakeetEOU::requiredModels(),
                                      [&] { loadModels(folder); });
}

void StreamingEouAsrManager::loadModels() { loadModels(std::nullopt, std::nullopt, {}); }

void StreamingEouAsrManager::install(const StreamingEouModels& models) {
    // The decoder and the zero caches are built before calls_.run, so a failure in either leaves
    // the old set complete; the block then only swaps finished parts in.
    auto decoder = std::make_unique<RnntDecoder>(models.decoder, models.joint, models.fused);
    auto caches = StreamingEncoderCaches::zeros(chunkSize_);
    calls_.run([&] {
        streamingEncoder_ = models.streamingEncoder;
        decoder_ = models.decoder;
        joint_ = models.joint;
        tokenizer_ = models.tokenizer;
        rnntDecoder_ = std::move(decoder);
        caches_ = std::move(caches);
        // Buffered samples belong to the stream that the old caches described, so they are dropped
        // along with them. The token lists, their times and the processed-sample clock are not
        // touched here.
        audioBuffer_.clear();
    });
}

// Clears the stream's state and releases the models in one calls_.run block. Afterwards
// processChunkLocked throws notInitialized until another load installs a set.
void StreamingEouAsrManager::cleanup() {
    calls_.run([&] {
        resetLocked();
        streamingEncoder_.reset();
        decoder_.reset();
        joint_.reset();
        rnntDecoder_.reset();
        tokenizer_.reset();
        caches_.reset();
    });
    logger_.info("StreamingEouAsrManager resources cleaned up");
}

void StreamingEouAsrManager::dumpFeatures(const std::filesystem::path& to) const {
    nlohmann::json document;
    {
        // Values and count are copied under one lock, so they agree. Formatting and writing the
        // file happen after it is released, so a large dump does not hold up audio processing.
        const auto lock = calls_.lock();
        document["mel_features"] = debugFeatureBuffer_;
        document["count"] = debugFeatureBuffer_.size();
    }
    foundation::writeFileAtomically(to, document.dump(2));
    logger_.info("Dumped " + std::to_string(document["count"].get<std::size_t>()) + " features to " + to.string());
}

}  // namespace velomir
