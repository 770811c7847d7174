/*
 * Builds a voice from a recording or a voice file, and writes voice files. A recording goes
 * through loadAudio into cloneVoice, which brings it to the encoder's length, runs the encoder,
 * copies the frames that cover audio with conditioningFloats and, given a projection, maps them
 * with project. Both ways end in the same PocketTtsVoiceData: rows in audioPrompt, their count in
 * promptLength, no cache snapshot. saveVoice and loadVoice share one byte layout, so a change to
 * one needs the other.
 */
#include "Velomir/TTS/Pocket/PocketTtsVoiceCloner.hpp"

#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace velomir::PocketTtsVoiceCloner {

namespace {

constexpr std::size_t kLatentWidth = 32;
// 1024 × 32 = 32768 values; project checks both matrices against it, as its loops index them
// without bounds checks.
constexpr std::size_t kProjectionValues = embeddingWidth * kLatentWidth;

const AppLogger& pocketTtsVoiceClonerLogger() {
    static const AppLogger shared("PocketTtsVoiceCloner");
    return shared;
}

std::string kilobytes(std::uintmax_t bytes) { return std::to_string(bytes / 1024); }

}  // namespace

std::vector<float> loadAudio(const std::filesystem::path& file) {
    try {
        auto samples = AudioConverter(static_cast<double>(sampleRate)).resampleAudioFile(file);
        if (samples.empty()) throw PocketTTSError::processingFailed("Audio file contains no samples");
        return samples;
    } catch (const std::exception& error) {
        throw PocketTTSError::processingFailed(std::string("Failed to load audio file: ") + error.what());
    }
}

PocketTtsVoiceData cloneVoice(std::span<const float> samples, const coreml::MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    // Taken from the full recording, before clipping: 24000 samples pass, 23999 are refused.
    const double duration = static_cast<double>(samples.size()) / sampleRate;
    if (duration < 1.0)
        throw PocketTTSError::processingFailed("Audio too short for voice cloning: " +
                                               foundation::fixedDecimal(duration, 1) + "s (minimum 1.0s required)");
    const std::size_t used = std::min<std::size_t>(samples.size(), maxSamples);
    auto audio = coreml::MLMultiArray::make({1, 1, maxSamples}, coreml::MLMultiArrayDataType::float32);
    std::copy_n(samples.begin(), used, audio->data<float>());
    pocketTtsVoiceClonerLogger().info("Encoding " + std::to_string(used) + " samples (" + foundation::fixedDecimal(duration, 1) +
                  "s) padded/truncated to " + std::to_string(maxSamples));
    const auto outputs =
        encoder.prediction(coreml::MLDictionaryFeatureProvider({{"audio", coreml::MLFeatureValue(audio)}}));
    const auto value = outputs->featureValue("conditioning");
    const auto conditioning = value ? value->multiArrayValue() : nullptr;
    // Covers a missing output, one that is no array, and too few dimensions, before shape()[1] and
    // shape()[2] are read.
    if (!conditioning || conditioning->shape().size() < 3)
        throw PocketTTSError::processingFailed("Failed to get conditioning output from encoder");
    const auto frames = static_cast<std::size_t>(conditioning->shape()[1]);
    const auto width = static_cast<std::size_t>(conditioning->shape()[2]);
    // Rounds up, so a partly filled last frame is kept: 30000 samples give 16 frames, not 15. The
    // cap keeps reads within the encoder's output. Ten full seconds give 240000 / 1920 = 125
    // frames, the most a voice file may hold.
    const std::size_t usedFrames = std::min((used + samplesPerFrame - 1) / samplesPerFrame, frames);
    pocketTtsVoiceClonerLogger().info("Encoded to " + std::to_string(frames) + " frames, using " + std::to_string(usedFrames));
    auto values = conditioningFloats(*conditioning, usedFrames, width);
    if (values.size() != usedFrames * width)
        throw PocketTTSError::processingFailed("Conditioning extraction mismatch: got " +
                                               std::to_string(values.size()) + ", expected " +
                                               std::to_string(usedFrames * width));
    if (projection) values = project(values, usedFrames, *projection);
    return {std::move(values), static_cast<std::int64_t>(usedFrames), std::nullopt};
}

PocketTtsVoiceData cloneVoice(const std::filesystem::path& audioFile, const coreml::MLModel& encoder,
                              const std::optional<SpeakerProjection>& projection) {
    return cloneVoice(loadAudio(audioFile), encoder, projection);
}

// Reads by index instead of through data(), so the copy is densely packed whatever the array's
// memory layout: (frame, column) lands at frame × width + column. frames and width must lie within
// the output's shape, as cloneVoice ensures.
std::vector<float> conditioningFloats(const coreml::MLMultiArray& output, std::size_t frames, std::size_t width) {
    std::vector<float> values;
    values.reserve(frames * width);
    for (std::size_t frame = 0; frame < frames; ++frame)
        for (std::size_t column = 0; column < width; ++column) {
            const std::array<std::int64_t, 3> index{0, static_cast<std::int64_t>(frame),
                                                    static_cast<std::int64_t>(column)};
            values.push_back(static_cast<float>(output.value(index)));
        }
    return values;
}

// Each row is squeezed to 32 values and spread back to 1024, which takes 65536 multiplications a
// frame instead of the 1048576 of one combined 1024 × 1024 matrix. An encoder of another width
// fails here once a projection is given.
std::vector<float> project(std::span<const float> values, std::size_t frames, const SpeakerProjection& projection) {
    if (values.size() != frames * embeddingWidth || projection.encoderRecoverPinv.size() != kProjectionValues ||
        projection.targetProj.size() != kProjectionValues)
        throw PocketTTSError::processingFailed("Speaker projection needs " + std::to_string(embeddingWidth) +
                                               "-value frames and 1024 × 32 matrices");
    std::vector<float> result(frames * embeddingWidth);
    std::array<float, kLatentWidth> latent{};
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float* row = values.data() + frame * embeddingWidth;
        // latent is reused and summed into; without the reset a frame would carry the sums of
        // those before it.
        latent.fill(0);
        for (std::size_t k = 0; k < embeddingWidth; ++k)
            for (std::size_t j = 0; j < kLatentWidth; ++j)
                latent[j] += row[k] * projection.encoderRecoverPinv[k * kLatentWidth + j];
        float* out = result.data() + frame * embeddingWidth;
        for (std::size_t i = 0; i < embeddingWidth; ++i) {
            float sum = 0;
            for (std::size_t j = 0; j < kLatentWidth; ++j)
                sum += latent[j] * projection.targetProj[i * kLatentWidth + j];
            out[i] = sum;
        }
    }
    return result;
}

// loadVoice takes the file back only when the prompt is 1 to 125 whole rows of 1024 finite values.
void saveVoice(std::span<const float> audioPrompt, const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes(audioPrompt.size() * 4);
    for (std::size_t index = 0; index < audioPrompt.size(); ++index) {
        // Shifting the bit pattern out low byte first gives the same file on any host: 1.0 is
        // 0x3F800000 and is stored as 00 00 80 3F.
        const auto word = std::bit_cast<std::uint32_t>(audioPrompt[index]);
        for (int byte = 0; byte < 4; ++byte)
            bytes[index * 4 + static_cast<std::size_t>(byte)] = static_cast<std::uint8_t>(word >> (8 * byte));
    }
    foundation::writeFileAtomically(file, bytes);
    pocketTtsVoiceClonerLogger().info("Saved voice to " + file.filename().string() + " (" + kilobytes(bytes.size()) + " KB)");
}

namespace {

// The size's own failure (no whole number of frames, or too many), if it has one.
void checkVoiceFileSize(std::uintmax_t size) {
    // The test for under 4 bytes is needed because 0 floats would pass the remainder test. Up to
    // three trailing bytes are tolerated: 4099 bytes make 1024 floats, one frame, while 4100 make
    // 1025 and are refused.
    if (size < 4 || (size / 4) % embeddingWidth != 0)
        throw PocketTTSError::processingFailed("Invalid voice file size: " + std::to_string(size) +
                                               " bytes (not divisible by embedding dim " +
                                               std::to_string(embeddingWidth) + ")");
    const std::uintmax_t frames = size / 4 / embeddingWidth;
    if (frames > static_cast<std::uintmax_t>(maxFrames))
        throw PocketTTSError::processingFailed("Voice file too large: " + std::to_string(frames) + " frames (max " +
                                               std::to_string(maxFrames) + ")");
}

}  // namespace

PocketTtsVoiceData loadVoice(const std::filesystem::path& file) {
    // Refused before it is read past the largest voice (a pipe or a device at once).
    constexpr std::uintmax_t maximumBytes = std::uintmax_t(maxFrames) * embeddingWidth * 4 + 3;
    std::vector<std::uint8_t> bytes;
    try {
        // The limit is 125 × 4096 + 3 = 512003 bytes, the largest size checkVoiceFileSize accepts.
        bytes = foundation::readFileBytes(file, maximumBytes);
    } catch (const foundation::FileTooLargeError& error) {
        // Any reported size from 512004 up throws here with the voice file's own message; 516096
        // bytes, for instance, are 126 frames. The rethrow below serves a size that this check
        // accepts.
        checkVoiceFileSize(error.size());
        throw;
    }
    const std::size_t size = bytes.size();
    checkVoiceFileSize(size);
    const std::size_t frames = size / 4 / embeddingWidth;
    // Drops the trailing bytes the size check tolerates, so that only whole floats are decoded.
    auto floats = foundation::littleEndianFloats(std::span<const std::uint8_t>(bytes).first(size / 4 * 4));
    if (!foundation::allFinite(floats))
        throw PocketTTSError::processingFailed("Voice file holds a value that is not a finite number");
    pocketTtsVoiceClonerLogger().info("Loaded voice from " + file.filename().string() + ": " + std::to_string(frames) + " frames (" +
                  kilobytes(size) + " KB)");
    return {std::move(floats), static_cast<std::int64_t>(frames), std::nullopt};
}

}  // namespace velomir::PocketTtsVoiceCloner
