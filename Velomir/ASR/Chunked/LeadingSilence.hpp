#pragma once
// Silence heard before a recording: a model that appends a word ("and", "but") after speech
// beginning at the very start of its audio hears its recordings after a short silence instead,
// and the times of what it recognizes are given back relative to the recording. Every road of a
// recognition (one window, the chunks of a long recording or a file, the chunks decoded while a
// dictation is recorded) goes through these, so all of them hear the same audio.
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/Audio/AudioSampleSource.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace velomir {

// `samples` after `silence` zeros.
std::vector<float> afterSilence(const std::vector<float>& samples, std::int64_t silence);

// A source that reads `silence` zeros, then `source`.
class SilenceLedSource final : public AudioSampleSource {
public:
    SilenceLedSource(std::shared_ptr<const AudioSampleSource> source, std::int64_t silence)
        : source_(std::move(source)), silence_(silence) {}
    int64_t sampleCount() const override { return source_->sampleCount() + silence_; }
    void copySamples(float* destination, int64_t offset, int64_t count) const override;

private:
    std::shared_ptr<const AudioSampleSource> source_;
    std::int64_t silence_;
};

// The result of a recognition of audio that began with `seconds` of added silence, its times
// moved back by that much (none before 0) and its duration the recording's own.
ASRResult withoutLeadingSilence(ASRResult result, double seconds);

}  // namespace velomir
