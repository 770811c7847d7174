/*
 * Turns audio into speaker turns in two stages: prepareDiarization segments the audio and extracts
 * embeddings, and clusterAndReconstruct makes the result from what both produced. The process
 * overloads wrap a file or a sample vector as an AudioSampleSource and lead into the one that
 * chains the stages. Chunks flow from the segmentation thread through a channel into the
 * extractor; a failure in either thread cancels their common token and ends the channel. Both
 * stages read models_: prepareDiarization loads a set when there is none, while
 * clusterAndReconstruct throws.
 */
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Channel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Audio/AudioSourceFactory.hpp"
#include "Velomir/Diarization/Offline/OfflineClusteringStage.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/Offline/OfflineEmbeddingExtractor.hpp"
#include "Velomir/Diarization/Offline/OfflineSegmentationProcessor.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/NumberDescription.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;

// Built anew for each use from the rho model and psi, so the embedding thread and the clustering
// stage work with the same parameters as long as the model set stays the same.
PLDATransform makePLDA(const OfflineDiarizerModels& models) {
    return PLDATransform(models.pldaRhoModel, models.pldaPsi);
}

// The first failure of either worker; the other is cancelled and the channel ended with it.
class WorkerFailure {
public:
    // The token is a copy that acts on the same cancellation as the workers' scopes; the channel
    // is only referenced and must outlive this object.
    WorkerFailure(foundation::CancellationToken token, foundation::Channel<SegmentationChunk>& chunks)
        : token_(std::move(token)), chunks_(chunks) {}
    // Runs on the failing worker's thread. The error is stored before the cancel, because
    // cancelling can make the other worker throw as well: if the embedding model fails first, a
    // later cancellation error from segmentation finds first_ taken and is dropped.
    void record(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!first_) first_ = error;
        }
        // Done outside the lock, so a worker woken by the cancel can enter record without waiting
        // for this one.
        token_.cancel();
        chunks_.fail(error);
    }
    void rethrowIfAny() const {
        std::lock_guard lock(mutex_);
        if (first_) std::rethrow_exception(first_);
    }

private:
    foundation::CancellationToken token_;
    foundation::Channel<SegmentationChunk>& chunks_;
    mutable std::mutex mutex_;
    std::exception_ptr first_;
};

}  // namespace

// An empty loader is replaced by the hub's. Nothing is loaded here; that waits for prepareModels
// or the first prepareDiarization.
OfflineDiarizerManager::OfflineDiarizerManager(OfflineDiarizerConfig config, OfflineDiarizerModels::ModelSetLoader loader)
    : logger_("OfflineDiarizer"), config_(std::move(config)),
      loader_(loader ? std::move(loader) : OfflineDiarizerModels::hubLoader()) {}

// Replaces the whole installed set and does no warming, so callers that bring their own models
// meet the first-prediction cost in process.
void OfflineDiarizerManager::initialize(OfflineDiarizerModels models) {
    models_ = std::move(models);
    logger_.info("Offline diarizer models initialized");
}

// Deletes one repository and leaves the rest of the models folder. A missing folder is no error
// for remove_all, so a first run passes through here quietly.
void OfflineDiarizerManager::removeCachedRepository(const std::filesystem::path& directory) const {
    std::filesystem::remove_all(directory / "speaker-diarization");
}

// Makes at most two load attempts: the first failure is logged and swallowed, the second rethrown.
// models_ is assigned only after a load succeeds, so a failed forced reload leaves the earlier set
// installed.
void OfflineDiarizerManager::prepareModels(const std::optional<std::filesystem::path>& directory,
                                           const std::optional<coreml::MLModelConfiguration>& configuration,
                                           bool forceReload) {
    // An installed set wins even if the directory or configuration differs from the one it was
    // loaded with; only forceReload replaces it.
    if (!forceReload && models_) {
        logger_.debug("Offline diarizer models already prepared; skipping load");
        return;
    }
    // weakly_canonical accepts a path whose last parts do not exist yet, as with a models folder
    // before the first download.
    const auto folder = std::filesystem::weakly_canonical(
        std::filesystem::absolute(directory ? *directory : MLModelConfigurationUtils::defaultModelsDirectory()));
    if (forceReload) {
        try {
            removeCachedRepository(folder);
        } catch (const std::exception& error) {
            logger_.warning(std::string("Failed to purge diarizer cache during forced reload: ") + error.what());
        }
    }
    // prewarmModels swallows standard exceptions itself, so a failed warm-up does not set off the
    // fallback with its deletion and second load.
    try {
        initialize(OfflineDiarizerModels::load(loader_, folder, configuration));
        prewarmModels();
        logger_.info("Offline diarizer models loaded from " + folder.string());
        return;
    } catch (const std::exception& error) {
        logger_.error(std::string("Initial offline diarizer model load failed: ") + error.what());
    }
    logger_.info("Attempting fallback download and compilation");
    // The second attempt would otherwise meet the same cached files that may have made the first
    // one fail.
    try {
        removeCachedRepository(folder);
    } catch (const std::exception& error) {
        logger_.warning(std::string("Failed to remove cached diarizer repo before fallback: ") + error.what());
    }
    OfflineDiarizerModels loaded;
    try {
        loaded = OfflineDiarizerModels::load(loader_, folder, configuration);
    } catch (const std::exception& error) {
        logger_.error(std::string("Fallback offline diarizer model load failed: ") + error.what());
        throw;
    }
    initialize(std::move(loaded));
    prewarmModels();
    logger_.info("Fallback download + compile completed in " + foundation::fixedDecimal(models_->compilationDuration, 2) +
                 "s at " + folder.string());
}

// Runs throwaway predictions on silence. The two halves have separate try blocks, so a failed
// segmentation warm-up still lets the embedding models warm. models_ must be set, which both call
// sites ensure by calling initialize first.
void OfflineDiarizerManager::prewarmModels() const {
    const auto& models = *models_;
    const std::int64_t window = config_.segmentation.windowSamples();
    auto started = Clock::now();
    try {
        ANEMemoryOptimizer optimizer;
        auto silence = optimizer.createAlignedArray({1, 1, window}, coreml::MLMultiArrayDataType::float32);
        ZeroCopyDiarizerFeatureProvider features({{"audio", coreml::MLFeatureValue(silence)}});
        (void)models.segmentationModel->asyncPrediction(features);
        logger_.debug("Segmentation model prewarmed in " + foundation::fixedDecimal(foundation::secondsSince(started), 3) + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation prewarm skipped: ") + error.what());
    }
    started = Clock::now();
    try {
        const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel, makePLDA(models), config_);
        // One chunk with one frame and one speaker at full weight: the silent window is presented
        // as speech from start to end, so there is something to embed.
        SegmentationOutput oneFrame;
        oneFrame.logProbs = {{{0.0f}}};
        oneFrame.speakerWeights = {{{1.0f}}};
        oneFrame.numChunks = oneFrame.numFrames = oneFrame.numSpeakers = 1;
        oneFrame.chunkOffsets = {0.0};
        // The configuration has not been validated on this path. The 1 ms floor keeps the frame
        // duration positive, and the floor of zero samples below keeps a negative window from
        // becoming a huge vector size.
        oneFrame.frameDuration = std::max(config_.segmentation.windowDurationSeconds, 0.001);
        (void)extractor.extractEmbeddings(std::vector<float>(static_cast<std::size_t>(std::max<std::int64_t>(window, 0)), 0.0f),
                                          oneFrame);
        logger_.debug("Embedding stack prewarmed in " + foundation::fixedDecimal(foundation::secondsSince(started), 3) + "s");
    } catch (const std::exception& error) {
        logger_.debug(std::string("Embedding prewarm skipped: ") + error.what());
    }
}

DiarizationResult OfflineDiarizerManager::process(const std::filesystem::path& audioFile,
                                                  const ProgressHandler& progress) {
    const AudioSourceFactory factory;
    auto [source, seconds] = factory.makeDiskBackedSource(audioFile, config_.segmentation.sampleRate);
    const auto shared = std::make_shared<const DiskBackedAudioSampleSource>(std::move(source));
    // The temporary sample file goes on every way out.
    struct Cleanup {
        // Refers into the object held by shared, which is declared earlier and therefore destroyed
        // later, so the source still exists when cleanup runs.
        const DiskBackedAudioSampleSource& source;
        ~Cleanup() { source.cleanup(); }
    } cleanup{*shared};
    // The result is complete before Cleanup's destructor runs, so re-embedding during clustering
    // can still read the sample file.
    return process(shared, seconds, progress);
}

DiarizationResult OfflineDiarizerManager::process(std::vector<float> audio, const ProgressHandler& progress) {
    return process(std::make_shared<const ArrayAudioSampleSource>(std::move(audio)), 0.0, progress);
}

DiarizationResult OfflineDiarizerManager::process(std::shared_ptr<const AudioSampleSource> audioSource,
                                                  double audioLoadingSeconds, const ProgressHandler& progress) {
    return clusterAndReconstruct(prepareDiarization(std::move(audioSource), audioLoadingSeconds, progress));
}

PreparedDiarization OfflineDiarizerManager::prepareDiarization(std::vector<float> audio,
                                                               const ProgressHandler& progress) {
    return prepareDiarization(std::make_shared<const ArrayAudioSampleSource>(std::move(audio)), 0.0, progress);
}

PreparedDiarization OfflineDiarizerManager::prepareDiarization(std::shared_ptr<const AudioSampleSource> audioSource,
                                                               double audioLoadingSeconds,
                                                               const ProgressHandler& progress) {
    // Comes before the model check, so a bad configuration fails without starting a download.
    config_.validate();
    if (!models_) prepareModels();
    if (!models_) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const OfflineDiarizerModels models = *models_;
    const auto started = Clock::now();
    const std::int64_t step = config_.segmentation.stepSamples();
    const std::int64_t count = audioSource->sampleCount();
    // Rounds up to whole steps, with at least one chunk for empty audio. With a step of 16000,
    // 128000 samples give 8 chunks and 128001 give 9.
    const int totalChunks = static_cast<int>(std::max<std::int64_t>(1, (count + step - 1) / step));

    foundation::Channel<SegmentationChunk> chunks;
    foundation::CancellationToken token;
    // Cancelling the caller cancels both workers.
    const auto caller = foundation::CancellationToken::current();
    const auto callerHook = caller.onCancel([token] { token.cancel(); });
    WorkerFailure failure(token, chunks);
    // Each worker writes its own fields of this object, and they are read only after both joins,
    // so no lock is needed.
    PreparedDiarization prepared;
    prepared.audioSource = audioSource;
    prepared.audioLoadingSeconds = audioLoadingSeconds;

    std::thread segmentation([&] {
        // Makes the common token current on this thread, so a cancel from the caller or the other
        // worker reaches the code called below.
        foundation::CancellationScope scope(token);
        try {
            const auto workerStart = Clock::now();
            const OfflineSegmentationProcessor processor;
            prepared.segmentation = processor.process(
                *audioSource, *models.segmentationModel, config_.segmentation, [&](const SegmentationChunk& chunk) {
                    // Reported before the send, so it counts segmented chunks, not embedded ones.
                    if (progress) progress(chunk.chunkIndex + 1, totalChunks);
                    return !chunks.send(chunk);
                });
            prepared.segmentationSeconds = foundation::secondsSince(workerStart);
            // Marks the normal end of the stream; without it the extractor would go on waiting for
            // chunks and its join would not return.
            chunks.finish();
        } catch (...) {
            // An exception that left the thread function would end the program, so every kind is
            // caught and carried to the calling thread.
            failure.record(std::current_exception());
        }
    });
    std::thread embedding([&] {
        foundation::CancellationScope scope(token);
        try {
            // Built inside the try so a constructor failure is recorded too, and before the clock
            // starts so the timing leaves out set-up.
            const OfflineEmbeddingExtractor extractor(models.fbankModel, models.embeddingModel, makePLDA(models), config_);
            const auto workerStart = Clock::now();
            prepared.timedEmbeddings = extractor.extractEmbeddings(*audioSource, chunks);
            prepared.embeddingExtractionSeconds = foundation::secondsSince(workerStart);
        } catch (...) {
            failure.record(std::current_exception());
        }
    });
    // Both joins come before anything is rethrown: the workers use this function's locals, and
    // destroying a thread that is still joinable ends the program.
    segmentation.join();
    embedding.join();
    // Removed before the rethrow, so a failed run leaves no hook behind on the caller's token.
    caller.removeOnCancel(callerHook);
    failure.rethrowIfAny();

    logger_.debug("Segmentation completed in " + numberDescription(prepared.segmentationSeconds) + "s (async)");
    logger_.debug("Embedding extraction produced " + std::to_string(prepared.timedEmbeddings.size()) +
                  " vectors in " + numberDescription(prepared.embeddingExtractionSeconds) + "s (async)");
    // The workers overlap, so this wall time can be shorter than the sum of their two times.
    prepared.prepareWallSeconds = foundation::secondsSince(started);
    return prepared;
}

// Takes the PLDA parameters from models_ at the time of this call, so the set should be the one
// the embeddings were prepared with.
DiarizationResult OfflineDiarizerManager::clusterAndReconstruct(const PreparedDiarization& prepared) const {
    if (!models_) throw OfflineDiarizationError::modelNotLoaded("offline-diarizer");
    const auto& models = *models_;
    const PLDATransform plda = makePLDA(models);
    OfflineReconstruction::ReembedSpan reembed;
    // With the option off, reembed stays an empty function.
    if (config_.zeroVoteReembed.enabled) {
        auto extractor = std::make_shared<const OfflineEmbeddingExtractor>(models.fbankModel, models.embeddingModel,
                                                                           plda, config_);
        auto source = prepared.audioSource;
        // Shares ownership of the extractor and the source instead of referring to locals. A
        // standard exception becomes nullopt, so one span that cannot be embedded does not fail
        // the whole recording.
        reembed = [extractor, source](double start, double end) -> std::optional<std::vector<float>> {
            try {
                return extractor->embedSpan(*source, start, end);
            } catch (const std::exception&) {
                return std::nullopt;
            }
        };
    }
    // The qualification is needed: inside the class the plain name finds this member function and
    // hides the free one.
    return velomir::clusterAndReconstruct(
        config_, plda,
        {prepared.segmentation, prepared.timedEmbeddings, models.compilationDuration, prepared.audioLoadingSeconds,
         prepared.segmentationSeconds, prepared.embeddingExtractionSeconds, prepared.prepareWallSeconds},
        reembed, logger_);
}

}  // namespace velomir
