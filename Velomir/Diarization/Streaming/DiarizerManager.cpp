/*
 * Runs the streaming diarizer over a stretch of samples, cutting it into chunks and joining what
 * analyzeChunk() returns for each. initialize() must come first, since diarize() and
 * extractSpeakerEmbedding() throw without models. The speaker database is a member and outlives a
 * call, so speakers found in one chunk or run can be matched in the next. Progress is reported
 * after each chunk and once more at the end.
 */
#include "Velomir/Diarization/Streaming/DiarizerManager.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Diarization/Streaming/EmbeddingExtractor.hpp"
#include "Velomir/Errors/DiarizerError.hpp"
#include "Velomir/Foundation/Audio/AudioValidation.hpp"

#include <chrono>

namespace velomir {
namespace {

// The frame count the segmentation model declares for "segments" (dimension 1).
std::size_t declaredFrames(const coreml::MLModel& segmentationModel) {
    const auto& outputs = segmentationModel.modelDescription().outputDescriptionsByName;
    const auto it = outputs.find("segments");
    // Each test guards the one after it: the output must exist, have an array constraint and have
    // two dimensions before dimension 1 is read. A size below 1 is refused because the cast to an
    // unsigned type would turn a negative one into a huge count. A shape of {1, 500, 7} gives 500.
    if (it == outputs.end() || !it->second.multiArrayConstraint || it->second.multiArrayConstraint->shape.size() < 2 ||
        it->second.multiArrayConstraint->shape[1] < 1)
        throw DiarizerError::processingFailed("Cannot determine segmentation frame count from model output shape");
    return static_cast<std::size_t>(it->second.multiArrayConstraint->shape[1]);
}

}  // namespace

// The database's two thresholds are derived once, here: the default of 0.7 gives 0.84 for matching
// and 0.56 for refining. They are taken from the parameter and not from config_, so the order in
// which the members are built does not matter.
DiarizerManager::DiarizerManager(DiarizerConfig config)
    : logger_("Diarizer"), config_(config),
      speakerManager_(config.clusteringThreshold * 1.2f, config.clusteringThreshold * 0.8f, config.minSpeechDuration,
                      config.minEmbeddingUpdateDuration) {}

void DiarizerManager::initialize(DiarizerModels models) {
    logger_.info("Initializing diarization system");
    // The extractor is built before the move below, which leaves `models` without its contents. If
    // building it throws, models_ keeps its former state.
    embeddingExtractor_ = std::make_shared<EmbeddingExtractor>(models.embeddingModel);
    logger_.info("EmbeddingExtractor initialized with embedding model");
    models_ = std::move(models);
}

void DiarizerManager::cleanup() {
    // Only the models are dropped. The extractor and the known speakers stay, and diarize()
    // refuses to run because it checks models_.
    models_.reset();
    logger_.info("Diarization resources cleaned up");
}

bool DiarizerManager::validateEmbedding(std::span<const float> embedding) const {
    return AudioValidation::hasAudibleEnergy(embedding);
}

AudioValidationResult DiarizerManager::validateAudio(std::span<const float> samples) const {
    return AudioValidation::issues(samples);
}

void DiarizerManager::initializeKnownSpeakers(const std::vector<Speaker>& speakers) {
    speakerManager_.initializeKnownSpeakers(speakers, SpeakerInitializationMode::skip, true);
}

std::vector<float> DiarizerManager::extractSpeakerEmbedding(std::span<const float> samples) {
    // Both are needed: the extractor for the embedding, and the segmentation model for its
    // declared frame count. After cleanup() the extractor alone would still be there.
    if (!embeddingExtractor_ || !models_) throw DiarizerError::notInitialized();
    const std::size_t frames = declaredFrames(*models_->segmentationModel);
    // A single mask of ones treats all the samples as the speech of one speaker. The activity
    // limit is fixed at 10 here and does not follow config_.minActiveFramesCount.
    auto embeddings = embeddingExtractor_->getEmbeddings(samples, {std::vector<float>(frames, 1.0f)}, 10.0f);
    if (embeddings.empty()) throw DiarizerError::embeddingExtractionFailed();
    return std::move(embeddings.front());
}

DiarizationResult DiarizerManager::diarize(std::span<const float> samples, std::int64_t sampleRate,
                                           const ProgressHandler& progress, double startTime) {
    if (!models_) throw DiarizerError::notInitialized();
    // Chunk settings that cannot work throw here, before any audio is analysed or progress
    // reported.
    const auto [chunkSize, step] = config_.chunking(sampleRate);
    // The models read at most the first three windows of a chunk (segmentation one, the
    // embedding waveform three), so a longer chunk's buffer stops there: the models see the same.
    const std::int64_t bufferSize = std::min(chunkSize, 3 * EmbeddingExtractor::windowSamples);
    std::vector<float> buffer;

    DiarizationResult result;
    double segmentationSeconds = 0, embeddingSeconds = 0, clusteringSeconds = 0;
    const auto total = static_cast<std::int64_t>(samples.size());
    // A negative step or empty input skips the loop, and the result then has no segments.
    for (std::int64_t chunkStart = 0; step > 0 && chunkStart < total;) {
        // The last chunk may be shorter. With 25 s of samples, 10 s chunks and a 2 s overlap,
        // chunks start at 0, 8, 16 and 24 s, and the last two are 9 s and 1 s long.
        const std::int64_t length = std::min(chunkSize, total - chunkStart);
        const double chunkOffset = startTime + static_cast<double>(chunkStart) / static_cast<double>(sampleRate);
        auto chunk = analyzeChunk(samples.subspan(static_cast<std::size_t>(chunkStart), static_cast<std::size_t>(length)),
                                  *models_->segmentationModel, bufferSize, buffer, chunkOffset);
        // Segments are sorted by start time within a chunk, and chunks are appended in order
        // without another sort over the whole list.
        result.segments.insert(result.segments.end(), std::make_move_iterator(chunk.segments.begin()),
                               std::make_move_iterator(chunk.segments.end()));
        segmentationSeconds += chunk.segmentationSeconds;
        embeddingSeconds += chunk.embeddingSeconds;
        clusteringSeconds += chunk.clusteringSeconds;
        // Comparing the step with what remains avoids adding a very large step to chunkStart,
        // which could overflow. With 5 s left and a step of 10 s, `done` becomes the total and the
        // loop ends.
        const std::int64_t done = step >= total - chunkStart ? total : chunkStart + step;
        if (progress) progress(static_cast<double>(done) / static_cast<double>(total));
        chunkStart = done;
    }
    // Covers runs in which no chunk was cut; otherwise it repeats the 1.0 of the last chunk.
    if (progress) progress(1.0);

    // Nothing is left to do after the chunks: the stage is two clock readings.
    const auto postProcessingStart = std::chrono::steady_clock::now();
    const double postProcessingSeconds =
        foundation::secondsSince(postProcessingStart);
    if (config_.debugMode) {
        std::map<std::string, std::vector<float>> database;
        // Copies the whole database, so speakers from earlier runs appear even if they are silent
        // in these samples.
        for (const auto& [id, speaker] : speakerManager_.speakerDatabase()) database[id] = speaker.currentEmbedding;
        result.speakerDatabase = std::move(database);
        result.timings = PipelineTimings(models_->compilationDuration, 0, segmentationSeconds, embeddingSeconds,
                                         clusteringSeconds, postProcessingSeconds);
    }
    return result;
}

}  // namespace velomir
