#pragma once
// Audio to the Sortformer model's mel windows: a chunk of chunkLen model frames with up to
// chunkLeftContext frames of left context before it and exactly chunkRightContext frames of
// right context after it, in 128-band log-mel frames of 10 ms.
//
// SortformerFeatureStream cuts them from audio arriving in pieces: a mel frame is computed once
// its analysis window is complete, and a window is cut once its chunk and whole right context
// exist (also at the end, so the last frames of a stream are only ever right context).
// SortformerFeatureLoader cuts them from a whole recording's frames. One caller at a time.
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velomir {

// The front end the Sortformer models were trained with.
AudioMelSpectrogram::Configuration sortformerMelConfiguration(const SortformerConfig& config);

struct SortformerWindow {
    std::vector<float> features;  // frames x melFeatures
    int melFrames = 0;
};

class SortformerFeatureStream {
public:
    explicit SortformerFeatureStream(const SortformerConfig& config);

    // A new session: no frames, no samples, input open again. The first analysis frame's
    // centre padding is queued.
    void reset();
    // Room for a session's largest feature buffer.
    void reserve();
    // Appends samples at the model's rate and computes the frames now complete. After flush()
    // the samples are dropped, with one warning per session.
    void appendAudio(std::span<const float> samples);
    // True once flush() has run in this session.
    bool inputExhausted() const noexcept { return melInputExhausted_; }
    // Logs the dropped-audio warning unless it was logged in this session.
    void warnDroppedAudio();
    // The end of the input: the remaining frames computed over padding that stays silent
    // after pre-emphasis. Later audio is refused.
    void flush();
    // The next window, or nothing until its chunk and right context exist.
    std::optional<SortformerWindow> nextChunk();

    std::int64_t realSamplesReceived() const noexcept { return realSamplesReceived_; }
    std::int64_t melFramesEmitted() const noexcept { return melFramesEmitted_; }
    // Frames held and where the next chunk starts among them.
    std::int64_t bufferedFrames() const noexcept { return std::int64_t(featureBuffer_.size()) / melFeatures_; }
    std::int64_t startFeat() const noexcept { return startFeat_; }

private:
    void emitAvailableFrames();
    void computeFrames(std::int64_t count);

    SortformerConfig config_;
    AppLogger logger_;
    AudioMelSpectrogram mel_;
    int melFeatures_;
    std::vector<float> audioBuffer_;
    float lastAudioSample_ = 0;
    std::int64_t melFramesEmitted_ = 0;
    bool melInputExhausted_ = false;
    bool warnedDroppedAudio_ = false;
    std::vector<float> featureBuffer_;
    std::int64_t startFeat_ = 0;
    std::int64_t realSamplesReceived_ = 0;
};

struct SortformerLoadedWindow {
    std::vector<float> features;
    int melFrames = 0;
    int leftContext = 0;   // mel frames
    int rightContext = 0;  // mel frames
};

class SortformerFeatureLoader {
public:
    SortformerFeatureLoader(const SortformerConfig& config, std::span<const float> audio);
    // The next window, or nothing when the rest holds no whole chunk with its right context.
    std::optional<SortformerLoadedWindow> fetchNextChunk();

    int numChunks = 0;
    int lc = 0, rc = 0, chunkLen = 0, melFeatures = 0;
    std::vector<float> featSeq;
    int featLength = 0;
    int featSeqLength = 0;
    int startFeat = 0;
    int endFeat = 0;
};

}  // namespace velomir
