/*
 * Finds the shortest audio length that the models accept for a given amount of audio. The
 * constructor reads the declared shapes and derives the hop and offset that turn samples into mel
 * frames; takes tests one length against those shapes, and runSamples puts its candidates through
 * takes. An empty audio_ means the lengths are unknown: takes then refuses and runSamples returns
 * the window unchanged.
 */
#include "Velomir/ASR/Parakeet/ModelWindowLength.hpp"

#include "Velomir/ASR/ASRConstants.hpp"

#include <algorithm>
#include <cmath>

namespace velomir {
namespace {

using coreml::MLModelDescription;
using coreml::MLMultiArrayConstraint;

std::optional<MLMultiArrayConstraint> lengthInput(const MLModelDescription& model, const char* name,
                                                  std::size_t rank) {
    const auto found = model.inputDescriptionsByName.find(name);
    if (found == model.inputDescriptionsByName.end() || !found->second.multiArrayConstraint ||
        found->second.multiArrayConstraint->shape.size() != rank || found->second.multiArrayConstraint->shape.back() < 1)
        return std::nullopt;
    return found->second.multiArrayConstraint;
}

bool takesLength(const MLMultiArrayConstraint& input, std::int64_t length) {
    coreml::MLShape shape = input.shape;
    shape.back() = length;
    return input.allows(shape);
}

}  // namespace

ModelWindowLength::ModelWindowLength(const MLModelDescription& preprocessor, const MLModelDescription* encoder) {
    audio_ = lengthInput(preprocessor, "audio_signal", 2);
    // Without an encoder mel_ stays empty, and takes tests the audio length alone.
    if (!audio_ || !encoder) return;
    mel_ = lengthInput(*encoder, "mel", 3);
    if (!mel_) {
        audio_.reset();  // an encoder of another interface: its lengths are unknown
        return;
    }
    // The preprocessor's own "mel" for its default audio, else the encoder's default mel.
    std::int64_t melFrames = mel_->shape.back();
    const auto made = preprocessor.outputDescriptionsByName.find("mel");
    if (made != preprocessor.outputDescriptionsByName.end() && made->second.multiArrayConstraint &&
        made->second.multiArrayConstraint->shape.size() == 3 && made->second.multiArrayConstraint->shape.back() > 0)
        melFrames = made->second.multiArrayConstraint->shape.back();
    constexpr int frame = ASRConstants::samplesPerEncoderFrame;
    const double defaultSamples = double(audio_->shape.back()), defaultFrames = double(melFrames);
    // With 240000 samples and 1501 frames, 1280 * 1501 / 240000 = 8.005 rounds to 8, which gives a
    // hop of 160 and an offset of 1501 - 1500 = 1.
    const auto perEncoderFrame = std::lround(frame * defaultFrames / defaultSamples);
    // The hop must be a whole number of samples. Testing for less than 1 first also keeps the
    // remainder from dividing by zero.
    if (perEncoderFrame < 1 || frame % perEncoderFrame != 0) {
        audio_.reset();
        return;
    }
    hop_ = frame / int(perEncoderFrame);
    melOffset_ = int(melFrames - audio_->shape.back() / hop_);
}

bool ModelWindowLength::takes(int samples) const {
    if (!audio_ || samples < 1 || !takesLength(*audio_, samples)) return false;
    return !mel_ || takesLength(*mel_, samples / hop_ + melOffset_);
}

int ModelWindowLength::runSamples(int validSamples, int windowSamples) const {
    if (!audio_) return windowSamples;
    std::int64_t best = windowSamples;
    const auto consider = [&](std::int64_t samples) {
        if (samples >= validSamples && samples < best && takes(int(samples))) best = samples;
    };
    // The fewest whole encoder frames a range or an open dimension takes...
    constexpr int frame = ASRConstants::samplesPerEncoderFrame;
    // Rounds up to whole frames, at least one: 78000 samples start at 61 * 1280 = 78080. The first
    // accepted length becomes best and so ends the loop.
    for (std::int64_t samples = std::max(1, (validSamples + frame - 1) / frame) * std::int64_t(frame);
         samples < best; samples += frame)
        if (takes(int(samples))) best = samples;
    // ...or an enumerated length, which need not be whole encoder frames.
    for (const auto& shape : audio_->shapeConstraint.enumeratedShapes)
        if (!shape.empty()) consider(shape.back());
    // Inverts the frame formula of takes: 501 mel frames come from (501 - 1) * 160 = 80000
    // samples.
    if (mel_)
        for (const auto& shape : mel_->shapeConstraint.enumeratedShapes)
            if (!shape.empty()) consider((shape.back() - melOffset_) * hop_);
    return int(best);
}

}  // namespace velomir
