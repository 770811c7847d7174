/*
 * Cuts the audio into fixed-length, possibly overlapping windows, runs the segmentation model on
 * them in batches and decodes the scores into per-frame speaker weights. A warm-up prediction
 * comes first, and its failure is tolerated. Each batch is then prepared in a pooled buffer,
 * predicted, checked for shape and decoded window by window, with cancellation checked twice per
 * batch. Results are appended in time order, and an optional handler sees each window until it
 * asks to stop.
 */
#include "Velomir/Diarization/Offline/OfflineSegmentationProcessor.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizationError.hpp"
#include "Velomir/Diarization/Offline/ProfilingLine.hpp"
#include "Velomir/Diarization/Offline/SegmentationDecoding.hpp"
#include "Velomir/Foundation/ANEMemoryOptimizer.hpp"
#include "Velomir/Foundation/ZeroCopyFeatureProvider.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace velomir {
namespace {

using Clock = std::chrono::steady_clock;
using coreml::MLFeatureValue;
using coreml::MLMultiArray;

// Upper limit per model call. The last batch holds whatever is left: 70 windows go out as 32, 32
// and 6.
constexpr std::int64_t maxWindowsPerPrediction = 32;

// Tries the two known names in order, then takes the first output that holds a multiarray. Null
// means there was none, which process reports as an error.
std::shared_ptr<MLMultiArray> selectOutput(const coreml::MLFeatureProvider& output) {
    for (const char* name : {"segments", "log_probs"})
        if (auto value = output.featureValue(name); value && value->multiArrayValue())
            return value->multiArrayValue();
    for (const auto& name : output.featureNames())
        if (auto value = output.featureValue(name); value && value->multiArrayValue())
            return value->multiArrayValue();
    return nullptr;
}

std::string quotedNames(const coreml::MLFeatureProvider& output) {
    std::string text;
    for (const auto& name : output.featureNames()) text += (text.empty() ? "\"" : ", \"") + name + "\"";
    return "[" + text + "]";
}

std::string shapeText(const coreml::MLShape& shape) {
    std::string text;
    for (auto dimension : shape) text += (text.empty() ? "" : ", ") + std::to_string(dimension);
    return "[" + text + "]";
}

}  // namespace

OfflineSegmentationProcessor::OfflineSegmentationProcessor()
    : logger_("OfflineSegmentation"), memoryOptimizer_(std::make_shared<ANEMemoryOptimizer>()) {}

void OfflineSegmentationProcessor::logProfiling(const std::string& line) {
    // Built on the first call and reused by later ones.
    static const AppLogger logger("OfflineSegmentation");
    writeProfilingLine(line, logger);
}

// Runs one window of silence through the model and discards the result. Exceptions pass to
// process, which logs them and carries on.
void OfflineSegmentationProcessor::warmUp(const coreml::MLModel& model, std::int64_t windowSamples) const {
    auto input = memoryOptimizer_->getPooledBuffer(
        "offline_segmentation_warmup_" + std::to_string(windowSamples), {1, 1, windowSamples},
        coreml::MLMultiArrayDataType::float32);
    // The buffer comes from a pool, so it is cleared here and not taken to be zero already.
    std::memset(input->dataPointer(), 0, input->byteLength());
    ZeroCopyDiarizerFeatureProvider features({{"audio", MLFeatureValue(input)}});
    (void)model.asyncPrediction(features);
}

// The offsets and weights returned are parallel lists with one entry per decoded window. Audio
// without samples is reported as containing no speech before any buffer or model is touched.
SegmentationOutput OfflineSegmentationProcessor::process(
    const AudioSampleSource& audio, const coreml::MLModel& model,
    const OfflineDiarizerConfig::Segmentation& settings, const ChunkHandler& onChunk) const {
    const std::int64_t total = audio.sampleCount();
    if (total < 1) throw OfflineDiarizationError::noSpeechDetected();
    const std::int64_t W = settings.windowSamples();
    const std::int64_t S = settings.stepSamples();
    SegmentationStatistics statistics;
    // Lives across batches, so the first window of a batch can still slide on from the last window
    // of the one before.
    std::vector<float> window(static_cast<std::size_t>(W), 0.0f);
    logger_.debug("Offline segmentation: chunkSize=" + std::to_string(W) + ", stepSize=" +
                  std::to_string(S) + ", totalSamples=" + std::to_string(total));
    // A failed warm-up is not fatal; a real fault in the model would show up again in the batches
    // below.
    try {
        warmUp(model, W);
    } catch (const std::exception& error) {
        logger_.debug(std::string("Segmentation warmup skipped due to error: ") + error.what());
    }

    SegmentationOutput output;
    output.numSpeakers = 3;
    bool handlerWanted = static_cast<bool>(onChunk);
    std::int64_t nextOffset = 0;
    std::optional<std::int64_t> previousOffset;
    int windowNumber = 0;
    for (bool firstBatch = true;; firstBatch = false) {
        foundation::checkCancellation();
        std::vector<std::int64_t> offsets;
        // A window starts at each step that lies inside the audio, even if most of it is padding:
        // 25 samples with a step of 10 give offsets 0, 10 and 20. nextOffset carries over between
        // batches, and S must be positive for it to advance.
        for (; nextOffset < total && static_cast<std::int64_t>(offsets.size()) < maxWindowsPerPrediction;
             nextOffset += S)
            offsets.push_back(nextOffset);
        // After the first batch, an empty list is the normal end of the audio.
        if (offsets.empty()) {
            if (firstBatch)
                throw OfflineDiarizationError::processingFailed("Segmentation produced no analysis windows");
            break;
        }
        const auto n = static_cast<std::int64_t>(offsets.size());
        // The key carries n and W, the two values the buffer's shape depends on, so a shorter last
        // batch asks for its own buffer.
        auto input = memoryOptimizer_->getPooledBuffer(
            "offline_segmentation_audio_" + std::to_string(n) + "_" + std::to_string(W), {n, 1, W},
            coreml::MLMultiArrayDataType::float32);
        const auto prepareStart = Clock::now();
        float* rows = input->data<float>();
        // Rows are placed by the buffer's own stride, which need not equal W if the rows are
        // padded.
        const auto rowStride = static_cast<std::size_t>(input->strides()[0]);
        for (std::int64_t i = 0; i < n; ++i) {
            const std::int64_t offset = offsets[i];
            // Sliding applies only when the window still holds the previous step and the two
            // overlap. The very first window, or steps as long as the window, take the full read
            // below.
            if (S < W && previousOffset && offset == *previousOffset + S) {
                // Slide: keep the overlap, read only the new step.
                std::move(window.begin() + S, window.end(), window.begin());
                std::fill(window.begin() + (W - S), window.end(), 0.0f);
                // With W = 10 and S = 3, moving from offset 0 to 3 keeps samples 3 to 9 and reads
                // from 3 + 10 - 3 = 10. If the audio has 12 samples, two are read and the last
                // place stays zero.
                const std::int64_t from = offset + W - S;
                const std::int64_t available = std::clamp<std::int64_t>(total - from, 0, S);
                if (available > 0) audio.copySamples(window.data() + (W - S), from, available);
            } else {
                // Cleared first so that audio shorter than the window ends in silence and not in
                // older samples.
                std::fill(window.begin(), window.end(), 0.0f);
                audio.copySamples(window.data(), offset, std::min(W, total - offset));
            }
            std::copy(window.begin(), window.end(), rows + static_cast<std::size_t>(i) * rowStride);
            previousOffset = offset;
        }
        statistics.preparationSeconds += foundation::secondsSince(prepareStart);
        statistics.windowsSent += n;

        ZeroCopyDiarizerFeatureProvider features({{"audio", MLFeatureValue(input)}});
        // Checked again after preparing the batch, so a cancelled run does not start another
        // prediction.
        foundation::checkCancellation();
        const auto predictionStart = Clock::now();
        const auto prediction = model.asyncPrediction(features);
        statistics.predictionSeconds += foundation::secondsSince(predictionStart);

        const auto scores = selectOutput(*prediction);
        if (!scores)
            throw OfflineDiarizationError::processingFailed(
                "Segmentation model missing expected multiarray output. Available: " + quotedNames(*prediction));
        const auto& shape = scores->shape();
        if (shape.size() != 2 && shape.size() != 3)
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " +
                                                            shapeText(shape));
        // Two dimensions are read as frames by classes for a single window; three put the batch in
        // front.
        const std::int64_t batch = shape.size() == 2 ? 1 : shape[0];
        const std::int64_t frames = shape[shape.size() - 2];
        const std::int64_t classes = shape.back();
        // More entries than windows sent, or no classes, cannot be matched to the windows.
        if (batch > n || classes < 1 || frames < 1)
            throw OfflineDiarizationError::processingFailed("Unexpected segmentation output shape " +
                                                            shapeText(shape));
        // Logged only; decoding goes on with the scores as they are.
        if (classes > 8)
            logger_.error("Segmentation model returned " + std::to_string(classes) +
                          " classes but only 8 powerset entries available");
        output.numFrames = static_cast<int>(frames);
        // Follows from how many frames the model returned: a 10 s window with 500 frames gives
        // 0.02 s per frame.
        output.frameDuration = settings.windowDurationSeconds / static_cast<double>(frames);
        std::vector<float> frameScores(static_cast<std::size_t>(classes));
        for (std::int64_t b = 0; b < batch; ++b) {
            SegmentationChunk chunk;
            chunk.chunkIndex = windowNumber;
            // Sample position to seconds: 80000 samples at 16000 per second is 5 s. The check that
            // batch does not exceed n keeps offsets[b] in range.
            chunk.chunkOffsetSeconds = static_cast<double>(offsets[b]) / settings.sampleRate;
            chunk.frameDuration = output.frameDuration;
            for (std::int64_t f = 0; f < frames; ++f) {
                // Running index of the frame's first class, with classes varying fastest. For b =
                // 1, f = 2, 4 frames and 7 classes it is (4 + 2) * 7 = 42.
                const std::size_t base = static_cast<std::size_t>((b * frames + f) * classes);
                for (std::int64_t c = 0; c < classes; ++c)
                    frameScores[c] = static_cast<float>(scores->value(base + static_cast<std::size_t>(c)));
                auto decoded = decodeSegmentationFrame(frameScores, settings.speechOnsetThreshold, statistics);
                chunk.logProbs.push_back(std::move(decoded.logProbs));
                chunk.speakerWeights.push_back(std::move(decoded.speakerWeights));
            }
            // Copied and not moved, because the handler and the first-window log below still read
            // the chunk.
            output.chunkOffsets.push_back(chunk.chunkOffsetSeconds);
            output.logProbs.push_back(chunk.logProbs);
            output.speakerWeights.push_back(chunk.speakerWeights);
            // Once the handler returns true it is not called again, but the remaining windows are
            // still processed and returned.
            if (handlerWanted && onChunk(chunk)) handlerWanted = false;
            // Debug aid for the first window: frames per local speaker that reach the onset
            // threshold. It reads three weights per row, in line with numSpeakers above.
            if (windowNumber == 0) {
                std::array<int, 3> counts{};
                for (const auto& row : chunk.speakerWeights)
                    for (int k = 0; k < 3; ++k)
                        if (row[k] >= settings.speechOnsetThreshold) ++counts[k];
                logger_.debug("Chunk 0 speaker frame counts: [" + std::to_string(counts[0]) + ", " +
                              std::to_string(counts[1]) + ", " + std::to_string(counts[2]) + "]");
            }
            ++windowNumber;
        }
    }
    // Counts the windows decoded, which is also the length of the offset and weight lists.
    output.numChunks = windowNumber;
    const std::string timing =
        statistics.log(logger_, output.numFrames, output.numChunks, output.frameDuration);
    if (!timing.empty()) logProfiling(timing);
    return output;
}

}  // namespace velomir
