/*
 * Turns a recording into a speaker timeline by running a fixed-size model over windows of its
 * log-mel features and stitching the answers into one matrix. The public process overloads take
 * the lock, check that a model is installed and convert the audio where needed; processLocked does
 * the rest with the lock still held. Where windows share frames, bestSpeakerPermutation matches
 * the new columns to what is stitched so far before stitchWindow averages them in, so windows must
 * be handled in order of time. The settings are checked on construction and stay fixed, while the
 * model can be replaced between runs.
 */
#include "Velomir/Diarization/EndToEnd/OfflineSortformerDiarizer.hpp"

#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerFeatures.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>

namespace velomir {
namespace {

// Runs in the initializer of config_, so a bad configuration throws before the timeline settings
// are derived from it. It returns its own argument, which must stay alive until it has been
// copied.
const OfflineSortformerConfig& checkedOfflineConfig(const OfflineSortformerConfig& config) {
    config.validate();
    // Windows are cut from the features in steps of melFeatures values per frame.
    const int bands = sortformerMelConfiguration(SortformerConfig{}).nMels;
    if (config.melFeatures != bands)
        throw std::invalid_argument("the offline Sortformer front end computes " + std::to_string(bands) +
                                    " mel bands, not " + std::to_string(config.melFeatures));
    return config;
}

DiarizerTimelineConfig offlineTimelineConfig(const OfflineSortformerConfig& config, std::optional<DiarizerTimelineConfig> given) {
    if (!given) return DiarizerTimelineConfig::withSpeakers(config.numSpeakers, config.frameDurationSeconds());
    // The stitched matrix is handed over as numSpeakers values per frame.
    if (given->numSpeakers != config.numSpeakers)
        throw std::invalid_argument("an offline Sortformer timeline needs " + std::to_string(config.numSpeakers) +
                                    " speaker slots, not " + std::to_string(given->numSpeakers));
    return *given;
}

// Every permutation of `order` from position `depth` on, by swapping, the unchanged order first.
template <typename Visit>
void permuteFrom(std::vector<int>& order, std::size_t depth, const Visit& visit) {
    if (depth == order.size()) {
        visit(order);
        return;
    }
    // For {0, 1, 2} the visits are 012, 021, 102, 120, 210, 201. This order decides ties in
    // bestSpeakerPermutation, so changing it can change which speaker order is picked.
    for (std::size_t j = 0; depth + j < order.size(); ++j) {
        if (j > 0) std::swap(order[depth], order[depth + j]);
        permuteFrom(order, depth + 1, visit);
        // Undoing the swap gives the next j the same starting order; otherwise orders could repeat
        // or be left out.
        if (j > 0) std::swap(order[depth], order[depth + j]);
    }
}

// The window's first `valid` frames from output frame `outStart` on (those within the
// recording), column c into stitched column column[c]: each frame holds the mean of every window
// that covered it, counted in `covered`, each window weighing the same.
void stitchWindow(std::span<const float> predictions, std::span<const int> column, std::int64_t outStart,
                  std::int64_t valid, std::vector<float>& stitched, std::vector<std::uint32_t>& covered) {
    const std::size_t slots = column.size();
    const std::int64_t totalFrames = std::int64_t(covered.size());
    for (std::int64_t i = 0; i < valid && outStart + i < totalFrames; ++i) {
        const std::size_t frame = std::size_t(outStart + i);
        float* row = stitched.data() + frame * slots;
        const float* predicted = predictions.data() + std::size_t(i) * slots;
        const auto before = float(covered[frame]);
        for (std::size_t c = 0; c < slots; ++c) {
            float& target = row[column[c]];
            // A running mean that needs no stored sum: 0.2, then (0.2 * 1 + 0.6) / 2 = 0.4, then
            // (0.4 * 2 + 0.9) / 3 = 0.567. For a frame's first window the count is 0 and the
            // prediction is taken as it is.
            target = (target * before + predicted[c]) / (before + 1);
        }
        // Raised only once the row is done, because all its columns divide by the same count.
        ++covered[frame];
    }
}

}  // namespace

// Members are initialized in the order they are declared, so config_ must stay ahead of
// timelineConfig_, whose initializer reads it.
OfflineSortformerDiarizer::OfflineSortformerDiarizer(OfflineSortformerConfig config,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig)
    : logger_("OfflineSortformerDiarizer"), config_(checkedOfflineConfig(config)),
      timelineConfig_(offlineTimelineConfig(config_, std::move(timelineConfig))),
      // The front end the models were trained with, whatever the configuration's mel fields say.
      melSpectrogram_(sortformerMelConfiguration(SortformerConfig{})) {}

bool OfflineSortformerDiarizer::isAvailable() const {
    Lock held(lock_);
    return models_.has_value();
}

void OfflineSortformerDiarizer::install(OfflineSortformerModels models) {
    Lock held(lock_);
    // A run in progress holds the lock to its end, so the model it uses can't be destroyed under
    // it.
    models_.emplace(std::move(models));
}

void OfflineSortformerDiarizer::initialize(const std::filesystem::path& mainModelPath, coreml::MLComputeUnits computeUnits) {
    // The argument is loaded before install takes the lock. config_ can be read unlocked because
    // nothing changes it after construction.
    install(OfflineSortformerModels::load(config_, mainModelPath, computeUnits));
}

void OfflineSortformerDiarizer::initialize(coreml::MLComputeUnits computeUnits, DownloadProgressHandler progressHandler) {
    install(OfflineSortformerModels::downloadAndLoad(config_, std::nullopt, computeUnits, std::move(progressHandler)));
}

void OfflineSortformerDiarizer::initialize(OfflineSortformerModels models) { install(std::move(models)); }

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::process(std::span<const float> samples,
                                                                     std::optional<double> sourceSampleRate) {
    Lock held(lock_);
    // Tested before the samples are looked at, so even an empty recording throws without a model.
    if (!models_) throw SortformerError::notInitialized();
    if (!sourceSampleRate) return processLocked(samples);
    const auto converted = AudioConverter(double(config_.sampleRate)).resample(samples, *sourceSampleRate);
    return processLocked(converted);
}

std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::process(const std::filesystem::path& audioFileURL) {
    Lock held(lock_);
    if (!models_) throw SortformerError::notInitialized();
    const auto samples = AudioConverter(double(config_.sampleRate)).resampleAudioFile(audioFileURL);
    return processLocked(samples);
}

// The caller must hold lock_ and have checked models_, which is used here untested. Taking the
// lock again would deadlock or worse, as the mutex isn't recursive.
std::shared_ptr<DiarizerTimeline> OfflineSortformerDiarizer::processLocked(std::span<const float> samples) {
    if (samples.empty()) return std::make_shared<DiarizerTimeline>(timelineConfig_);
    const auto features =
        melSpectrogram_.computeFlat(samples, 0, AudioMelSpectrogram::PaddingMode::center, std::nullopt);
    const std::int64_t bands = config_.melFeatures, s = config_.subsamplingFactor;
    // The smaller of the reported count and the whole rows really stored, so that the slices below
    // stay inside the values.
    const std::int64_t melFrames =
        std::min<std::int64_t>(features.paddedFrameCount, std::int64_t(features.values.size()) / bands);
    const std::int64_t windowOutput = config_.windowOutputFrames, windowMelFrames = config_.windowMelFrames();
    // Held between 0 and windowOutput - 1, which keeps the stride at one model frame or more; a
    // stride of 0 would never end the loop. With 384-frame windows, 1000 becomes 383 and -3
    // becomes 0.
    const std::int64_t overlap = std::max<std::int64_t>(0, std::min<std::int64_t>(config_.overlapOutputFrames, windowOutput - 1));
    // A multiple of s, so each window starts exactly on an output frame: an overlap of 100 gives 8
    // * 284 = 2272 mel frames, and window 1 begins at output frame 284.
    const std::int64_t strideMelFrames = s * (windowOutput - overlap);
    // Rounded up, so a partly filled last frame counts: 101 mel frames make 13.
    const std::int64_t totalFrames = (melFrames + s - 1) / s;
    const int speakers = config_.numSpeakers;
    const std::size_t slots = std::size_t(speakers);
    std::vector<float> stitched(std::size_t(totalFrames) * slots, 0.0f);
    std::vector<std::uint32_t> covered(std::size_t(totalFrames), 0);

    std::int64_t windows = 0;
    for (std::int64_t start = 0; start < melFrames; start += strideMelFrames) {
        const std::int64_t remaining = melFrames - start, length = std::min(remaining, windowMelFrames);
        const std::span<const float> slice(features.values.data() + start * bands, std::size_t(length * bands));
        const auto predictions = models_->predict(slice, length);
        const std::int64_t valid = std::min((length + s - 1) / s, windowOutput), outStart = start / s;

        std::vector<int> column(slots);
        std::iota(column.begin(), column.end(), 0);
        if (windows > 0 && overlap >= 1) {
            // The window before was a full one, or the loop would have ended, so the first
            // `overlap` frames from outStart on already hold means to compare with. A short last
            // window may share fewer.
            const std::int64_t shared = std::min(totalFrames - outStart, std::min(valid, overlap));
            if (shared >= 1)
                column = bestSpeakerPermutation(std::span<const float>(stitched).subspan(std::size_t(outStart) * slots),
                                                predictions, shared, speakers);
        }
        stitchWindow(predictions, column, outStart, valid, stitched, covered);
        ++windows;
        // A window that isn't full has reached the end of the recording. At exactly the full
        // length the loop goes on: 3072 mel frames with a stride of 2272 get a second window of
        // 800.
        if (remaining < windowMelFrames) break;
    }
    logger_.info("Offline diarization: " + std::to_string(windows) + " window(s), " + std::to_string(totalFrames) +
                 " frames");
    return std::make_shared<DiarizerTimeline>(timelineConfig_, stitched, std::span<const float>(), true);
}

std::vector<int> OfflineSortformerDiarizer::bestSpeakerPermutation(std::span<const float> previous,
                                                                   std::span<const float> current, std::int64_t frames,
                                                                   int speakers) {
    std::vector<int> identity(std::size_t(std::max(speakers, 0)));
    std::iota(identity.begin(), identity.end(), 0);
    if (frames <= 0 || speakers <= 0) return identity;
    if (speakers > OfflineSortformerConfig::mostSpeakers)
        throw std::invalid_argument("speaker orders are searched for at most " + std::to_string(OfflineSortformerConfig::mostSpeakers) +
                                    " speakers, not " + std::to_string(speakers));
    const std::size_t n = std::size_t(speakers), k = std::size_t(frames);
    // Dividing avoids the overflow that n * k could have. Five values for 3 speakers hold one
    // whole row, too few for 2 frames.
    if (previous.size() / n < k || current.size() / n < k) return identity;

    std::vector<float> score(n * n, 0.0f);  // score[a * n + b]: previous column a against current column b
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t a = 0; a < n; ++a) {
            const float p = previous[i * n + a];
            if (p == 0.0f) continue;
            for (std::size_t b = 0; b < n; ++b) score[a * n + b] += p * current[i * n + b];
        }
    std::vector<int> best = identity, order = identity;
    float bestTotal = std::numeric_limits<float>::lowest();
    permuteFrom(order, 0, [&](const std::vector<int>& candidate) {
        float total = 0;
        for (std::size_t a = 0; a < n; ++a) total += score[a * n + std::size_t(candidate[a])];
        // The identity is visited first and only a strictly larger total replaces it, so a silent
        // stretch, where all totals are 0, leaves the columns as they are.
        if (total > bestTotal) {
            bestTotal = total;
            best = candidate;
        }
    });
    // best pairs previous column a with current column best[a]: that column goes to column a.
    std::vector<int> column(n);
    // Inverts the pairing: best = {1, 2, 0} says previous column 0 matches current column 1, and
    // so on, which gives column = {2, 0, 1}.
    for (std::size_t a = 0; a < n; ++a) column[std::size_t(best[a])] = int(a);
    return column;
}

}  // namespace velomir
