#pragma once
// The FSMN voice-activity detector for whole recordings: the samples are cut into long
// overlapping windows, every 10 ms frame is scored, and the scores become speech segments.
// One call at a time; nothing is kept between calls but the models.
#include "Velomir/VAD/Fsmn/FsmnVadModels.hpp"
#include "Velomir/VAD/Fsmn/FsmnVadSegment.hpp"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <span>
#include <vector>

namespace velomir {

class FsmnVadManager {
public:
    static constexpr std::int64_t frameHop = 160;          // samples per 10 ms frame
    static constexpr std::int64_t windowLength = 488320;   // samples per scored window
    static constexpr std::int64_t windowOverlapFrames = 2;  // later windows repeat these
    static constexpr float inputScale = 32768.0f;
    static constexpr std::int64_t featureWidth = 400;

    // The scorer's frame counts (its input padded up to the first that holds a window's frames)
    // are the ones it declares as enumerated shapes of "feats", else 512, 1024, 2048 and 3072.
    explicit FsmnVadManager(FsmnVadModels models);
    // Fetches the models when missing, then loads them. Blocks.
    static FsmnVadManager load(DownloadProgressHandler progressHandler = {},
                               const RepoDownloader& downloader = hubRepoDownloader());

    // The file converted to 16 kHz mono, then as processSamples.
    std::vector<FsmnVadSegment> processFile(const std::filesystem::path& url);
    // 16 kHz mono samples to speech segments.
    std::vector<FsmnVadSegment> processSamples(std::span<const float> samples);
    // One score per 10 ms frame of the whole input.
    std::vector<float> frameScores(std::span<const float> samples);
    // One score per frame of one window of at most windowLength samples (std::invalid_argument
    // for a longer one). ASRError.processingFailed when its frames pass the scorer's largest
    // frame count.
    std::vector<float> windowScores(std::span<const float> window);

    // Pure: the frame scores to segments (a frame with first score at most 0.2 is speech).
    static std::vector<FsmnVadSegment> segments(std::span<const float> scores);

private:
    std::vector<float> windowScoresLocked(std::span<const float> window);

    FsmnVadModels models_;
    std::vector<std::int64_t> scorerFrameSizes_;
    std::mutex mutex_;
};

}  // namespace velomir
