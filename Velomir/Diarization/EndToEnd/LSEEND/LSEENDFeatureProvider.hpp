#pragma once
// The LS-EEND streaming front end: audio of any rate and length becomes complete model inputs,
// one chunk at a time. Samples are resampled to the model's rate, framed with exactly the
// context the next chunk needs, turned into log10 mel energies, normalised by their running
// mean and cut into mel windows with left and right context. It owns the model input and so the
// model's carried state: it is what is snapshotted, restored and reset.
//
// Thread-safe: one mutex guards the stream state. The returned input is shared; its prediction
// must end before the next input is asked for.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDInput.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/StreamingChunkQueue.hpp"
#include "Velomir/Foundation/Audio/AudioMelFeatures.hpp"

#include <filesystem>
#include <mutex>

namespace velomir {

class LSEENDFeatureProvider {
public:
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue, audioQueue;
        std::vector<float> cmnMean;
        std::int64_t cmnCount = 0;
        std::int64_t decoderMaskEnd = 0;
    };

    LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> snapshot = std::nullopt);

    std::int64_t readyChunkCount() const;
    // Samples at `sourceSampleRate` (absent: the model's rate) queued; with `process` framed at once.
    void addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate, bool process);
    // The whole file at the model's rate, queued and framed; the number of samples queued.
    std::int64_t addAudio(const std::filesystem::path& fileURL);
    // The end of the stream: enough silence to push the last frames through the model.
    void flush(bool process);
    // The next complete input, or nothing.
    LSEENDInput* nextChunkInput();
    Snapshot snapshot() const;
    void restore(Snapshot snapshot, bool skipState);
    void reset();
    void processPendingAudio();

    const AudioConverter& converter() const noexcept { return converter_; }
    const LSEENDInput& input() const noexcept { return input_; }

private:
    void processPendingAudioLocked();
    void appendSamplesLocked(std::span<const float> samples);

    AudioMelSpectrogram melSpectrogram_;
    AudioConverter converter_;
    LSEENDInput input_;
    StreamingChunkQueue melQueue_, audioQueue_;
    std::vector<float> cmnMean_;
    std::int64_t cmnCount_ = 0;
    std::int64_t decoderMaskEnd_ = 0;
    mutable std::mutex lock_;
    const float log10Scale_ = 0.43429446f;
    const std::vector<float> decoderMask_;
    const std::int64_t flushSampleCount_;
    const std::int64_t chunkFrames_;
    const std::int64_t nMels_;
    const std::int64_t nFFT_;
};

}  // namespace velomir
