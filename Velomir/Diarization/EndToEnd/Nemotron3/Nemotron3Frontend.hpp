#pragma once
// The two cutters of mel features into Nemotron 3 model chunks (left context, core, right
// context; features zero-padded to the chunk's full window):
//   Nemotron3StreamingFrontend takes audio piece by piece and computes each mel frame once, as
//     soon as its whole transform window has arrived (at the end, the centre-padded tail), so a
//     stream gives exactly the frames of one centre-padded computation over all of it. It hands
//     out a chunk once its core and right context are computed (when finishing, whatever is
//     left), and keeps only the audio and mel frames still needed.
//   Nemotron3FeatureLoader cuts the same chunks out of a mel sequence computed in one go.
// All lengths here are in mel frames (10 ms).
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

class AudioMelSpectrogram;

struct Nemotron3Chunk {
    std::vector<float> features;  // chunkMelFrames x melFeatures, frame-major
    int length = 0;               // real frames: left context + core + right context
    int leftContext = 0;
    int rightContext = 0;
    std::int64_t coreStart = 0;   // the mel frame the core starts at
};

// The diarizer's log-mel front end (512-point transform, 10 ms hop, 25 ms symmetric window,
// 128 bands to 8 kHz) with the given pre-emphasis.
std::unique_ptr<AudioMelSpectrogram> makeNemotron3MelSpectrogram(float preemph);

class Nemotron3StreamingFrontend {
public:
    explicit Nemotron3StreamingFrontend(Nemotron3Config config);
    ~Nemotron3StreamingFrontend();
    Nemotron3StreamingFrontend(Nemotron3StreamingFrontend&&) noexcept;
    Nemotron3StreamingFrontend& operator=(Nemotron3StreamingFrontend&&) noexcept;

    void append(std::span<const float> samples);
    void reset();
    void computeNewMelFrames(bool final);
    std::optional<Nemotron3Chunk> nextChunk(bool final);

    std::int64_t samplesReceived() const noexcept { return samplesReceived_; }
    std::int64_t melFramesComputed() const noexcept { return melFramesComputed_; }
    std::int64_t nextCoreMel() const noexcept { return nextCoreMel_; }
    std::size_t retainedSamples() const noexcept { return audio_.size(); }
    std::size_t retainedMelFrames() const noexcept;

    static constexpr float preemph = 0.97f;

private:
    Nemotron3Config config_;
    std::unique_ptr<AudioMelSpectrogram> mel_;
    std::vector<float> audio_;
    std::int64_t audioStart_ = 0, samplesReceived_ = 0;
    std::vector<float> melCache_;
    std::int64_t melCacheStart_ = 0, melFramesComputed_ = 0, nextCoreMel_ = 0;
};

class Nemotron3FeatureLoader {
public:
    // `features` holds featSeqLength frames of config.melFeatures values, the first featLength real.
    Nemotron3FeatureLoader(const Nemotron3Config& config, std::span<const float> features, int featLength, int featSeqLength);
    std::optional<Nemotron3Chunk> next();

private:
    int lcMel_, rcMel_, coreMel_, melFeatures_, capacityMel_;
    std::span<const float> featSeq_;
    int featLength_, featSeqLength_;
    int startFeat_ = 0;
};

}  // namespace velomir
