/*
 * Brings files, sample buffers, PCM buffers and float spans to one channel of float samples.
 * convertBuffer picks the road by channel count: one or two channels go through the platform
 * converter, three or more through plain averaging and linear interpolation. Files are read in
 * blocks, each mixed to mono at the file's own rate, and the joined samples are resampled in one
 * pass. Failures of the file itself pass through unchanged; the other failures raised here are
 * AudioConverterErrors. Each conversion makes its own converter and buffers, so calls share no
 * changing state.
 */
#include "Velomir/Audio/AudioConverter.hpp"

#include "Platform/AVFoundation/AVAudioConverter.hpp"
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/CMSampleBuffer.hpp"
#include "Velomir/Audio/AudioConverterError.hpp"
#include "Velomir/Audio/DecimalText.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velomir {

using avfoundation::AVAudioCommonFormat;
using avfoundation::AVAudioConverter;
using avfoundation::AVAudioConverterInputStatus;
using avfoundation::AVAudioConverterOutputStatus;
using avfoundation::AVAudioFormat;
using avfoundation::AVAudioPCMBuffer;

namespace {

// Capacity of each further output buffer, used to fetch what the converter still holds after the
// first one.
constexpr uint32_t drainBufferFrames = 4096;
// Frames read from a file at a time, whatever its rate: 16 MB at most, at 64 channels.
constexpr int64_t fileBlockFrames = 65536;

// Never returns null: a refused format or capacity becomes an exception, so callers use the result
// unchecked.
std::unique_ptr<AVAudioPCMBuffer> makeBuffer(const AVAudioFormat& format, uint64_t capacity) {
    auto buffer = AVAudioPCMBuffer::make(format, capacity);
    if (!buffer) throw AudioConverterError::failedToCreateBuffer();
    return buffer;
}

AVAudioFormat monoFloatFormat(double sampleRate) {
    auto format = AVAudioFormat::standard(sampleRate, 1);
    // A rate the platform refuses gives an empty optional, which must not be dereferenced. The
    // constructor taking a rate relies on this throw to reject 0.
    if (!format) throw AudioConverterError::failedToCreateSourceFormat();
    return *format;
}

// Adds nothing when the buffer has no frames or gives no float channel data, so a drain call that
// produced no output needs no special case.
void appendChannel0(const AVAudioPCMBuffer& buffer, std::vector<float>& result) {
    const float* const* data = buffer.floatChannelData();
    if (!data || buffer.frameLength() == 0) return;
    result.insert(result.end(), data[0], data[0] + buffer.frameLength());
}

// Hands `input` to the converter exactly once, then reports the end of the stream.
avfoundation::AVAudioConverterInputBlock oneShotInput(const AVAudioPCMBuffer& input) {
    // The flag is shared by all copies of the block, so a copy made by the converter cannot hand
    // the input over a second time. The input itself is captured by reference and must outlive the
    // block.
    auto handedOver = std::make_shared<std::atomic<bool>>(false);
    return [handedOver, &input](uint32_t, AVAudioConverterInputStatus& status) -> const AVAudioPCMBuffer* {
        if (handedOver->exchange(true)) {
            status = AVAudioConverterInputStatus::endOfStream;
            return nullptr;
        }
        status = AVAudioConverterInputStatus::haveData;
        return &input;
    };
}

// Runs one convert call; throws conversionFailed on an error status.
AVAudioConverterOutputStatus convertOnce(AVAudioConverter& converter, AVAudioPCMBuffer& output,
                                         const avfoundation::AVAudioConverterInputBlock& input) {
    std::optional<foundation::Error> error;
    auto status = converter.convert(output, error, input);
    // Turning the error status into an exception here also lets the drain loop wait for
    // endOfStream alone.
    if (status == AVAudioConverterOutputStatus::error) throw AudioConverterError::conversionFailed(error);
    return status;
}

// A file block as one channel at its own rate: the average of its channels when there are several.
std::vector<float> monoBlock(const AVAudioPCMBuffer& block) {
    if (block.frameLength() == 0) return {};
    const auto& format = block.format();
    // Only mono, non-interleaved 32-bit float can be taken as it is, because channel 0 is then the
    // entire block. Everything else goes through the converter for its sample type, layout or
    // channel count.
    if (format.channelCount() == 1 && !format.isInterleaved() &&
        format.commonFormat() == AVAudioCommonFormat::pcmFormatFloat32) {
        std::vector<float> result;
        appendChannel0(block, result);
        return result;
    }
    AVAudioFormat mono = monoFloatFormat(format.sampleRate());
    auto converter = AVAudioConverter::make(format, mono);
    if (!converter) throw AudioConverterError::failedToCreateConverter();
    converter->setDownmix(true);
    auto output = makeBuffer(mono, block.frameCapacity());
    // One call is enough here: the rate stays the same, so the output needs no more frames than
    // the block's capacity, and there is no tail to drain.
    convertOnce(*converter, *output, oneShotInput(block));
    std::vector<float> result;
    appendChannel0(*output, result);
    return result;
}

}  // namespace

AVAudioFormat AudioConverter::defaultTargetFormat() { return *AVAudioFormat::standard(16000, 1); }

AudioConverter::AudioConverter(std::optional<AVAudioFormat> targetFormat, bool debug)
    : logger_("AudioConverter"), targetFormat_(targetFormat.value_or(defaultTargetFormat())), debug_(debug) {}

AudioConverter::AudioConverter(double sampleRate, bool debug)
    : AudioConverter(monoFloatFormat(sampleRate), debug) {}

std::vector<float> AudioConverter::resampleAudioFile(const std::filesystem::path& path) const {
    avfoundation::AVAudioFile file(path);
    const AVAudioFormat& format = file.processingFormat();
    const double rate = format.sampleRate();
    const int64_t length = file.length();
    // A header may state any length: buffers are sized by what the file's bytes can hold, and
    // compressed audio, which has no such bound, is collected as it comes.
    const auto canHold = file.framesTheFileCanHold();
    // The stated length still drives the loop below, while `expected` only sizes memory. If a
    // header states 1000000 frames and the bytes can hold 100000, `expected` is 100000.
    const int64_t expected = std::min(length, canHold.value_or(length));
    std::vector<float> collected;
    if (canHold) collected.reserve(size_t(std::max<int64_t>(expected, 0)));
    // With 100000 frames expected, the blocks ask for 65536 and then 34464 frames. If the stated
    // length is larger, the next pass asks for a single frame, which makes the read meet the end
    // of the data.
    while (file.framePosition() < length) {
        // At least one frame, so that a file shorter than it says reaches its end and reports it.
        const int64_t frames = std::clamp<int64_t>(expected - file.framePosition(), 1, fileBlockFrames);
        auto block = makeBuffer(format, uint64_t(frames));
        // Any read failure ends the conversion with that error: samples after a damaged spot are
        // missing, so returning what came before it would pass a cut recording off as whole.
        file.read(*block, uint32_t(frames));
        // A read that succeeds without giving frames ends the loop, which would otherwise never
        // advance to the stated length.
        if (block->frameLength() == 0) break;
        auto mono = monoBlock(*block);
        collected.insert(collected.end(), mono.begin(), mono.end());
    }
    if (collected.empty()) return {};
    // Resampling waits until the blocks are joined, so the rate converter meets no block edges
    // inside the recording. Only the target's rate is used: the result is mono whatever the
    // target's channel count.
    if (rate != targetFormat_.sampleRate()) return resample(collected, rate, targetFormat_.sampleRate());
    return collected;
}

std::vector<float> AudioConverter::resampleBuffer(const AVAudioPCMBuffer& buffer) const {
    // The shortcut needs the whole format to match, not just the rate. Stereo at the target rate
    // must still be mixed down.
    if (buffer.format() == targetFormat_) {
        std::vector<float> result;
        appendChannel0(buffer, result);
        return result;
    }
    return convertBuffer(buffer, targetFormat_);
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceSampleRate) const {
    // Returns before the source rate is looked at, so empty input is accepted here with any rate.
    if (samples.empty() || sourceSampleRate == targetFormat_.sampleRate())
        return std::vector<float>(samples.begin(), samples.end());
    return resample(samples, sourceSampleRate, targetFormat_.sampleRate());
}

std::vector<float> AudioConverter::resample(std::span<const float> samples, double sourceSampleRate,
                                            double destinationSampleRate) const {
    // Made before the empty check, so a source rate the platform refuses throws even when there
    // are no samples. The destination rate is checked only when there is something to convert.
    AVAudioFormat source = monoFloatFormat(sourceSampleRate);
    if (samples.empty()) return {};
    auto buffer = makeBuffer(source, samples.size());
    buffer->setFrameLength(uint32_t(samples.size()));
    buffer->storeChannelFromFloat(0, 0, uint32_t(samples.size()), samples.data());
    return convertBuffer(*buffer, monoFloatFormat(destinationSampleRate));
}

std::vector<float> AudioConverter::resampleSampleBuffer(const avfoundation::CMSampleBuffer& sampleBuffer) const {
    auto buffer = makePCMBuffer(sampleBuffer);
    return convertBuffer(*buffer, targetFormat_);
}

std::unique_ptr<AVAudioPCMBuffer> AudioConverter::makePCMBuffer(
    const avfoundation::CMSampleBuffer& sampleBuffer) const {
    const auto* description = avfoundation::CMSampleBufferGetFormatDescription(sampleBuffer);
    const auto* streamDescription = avfoundation::CMAudioFormatDescriptionGetStreamBasicDescription(description);
    // A sample buffer without a format description ends here, before its sample count or data are
    // read.
    if (!streamDescription) throw AudioConverterError::sampleBufferFormatMissing();
    auto format = AVAudioFormat::make(*streamDescription);
    if (!format) throw AudioConverterError::failedToCreateSourceFormat();
    const int64_t count = avfoundation::CMSampleBufferGetNumSamples(sampleBuffer);
    // The copy below takes its count as int32_t, so a larger count must be refused before the
    // casts.
    if (count < 0 || count > INT32_MAX) throw AudioConverterError::failedToCreateBuffer();
    // An empty sample buffer still gets room for one frame, because a buffer of capacity 0 cannot
    // be made. Its frame length is then set to 0.
    auto buffer = makeBuffer(*format, uint64_t(std::max<int64_t>(count, 1)));
    buffer->setFrameLength(uint32_t(count));
    if (count > 0) {
        int32_t status = avfoundation::CMSampleBufferCopyPCMDataIntoAudioBufferList(sampleBuffer, 0, int32_t(count),
                                                                                     *buffer);
        if (status != 0) throw AudioConverterError::sampleBufferCopyFailed(status);
    }
    return buffer;
}

std::vector<float> AudioConverter::convertBuffer(const AVAudioPCMBuffer& buffer, const AVAudioFormat& format) const {
    // The limit of three matters to callers: from there on the samples are interpolated linearly,
    // and the input must offer float channel data.
    if (buffer.format().channelCount() >= 3) return mixDownAndInterpolate(buffer, format);
    return convertWithPlatformConverter(buffer, format);
}

std::vector<float> AudioConverter::convertWithPlatformConverter(const AVAudioPCMBuffer& buffer,
                                                                const AVAudioFormat& format) const {
    const uint32_t inputFrames = buffer.frameLength();
    // Nothing in, nothing out: a zero-capacity output buffer cannot be made.
    if (inputFrames == 0) return {};
    auto converter = AVAudioConverter::make(buffer.format(), format);
    if (!converter) throw AudioConverterError::failedToCreateConverter();
    converter->setSampleRateConverterAlgorithm(avfoundation::AVSampleRateConverterAlgorithm_Mastering);
    converter->setSampleRateConverterQuality(avfoundation::AVAudioQualityMax);
    // A voice on the second channel of a stereo recording is as much the recording as the first.
    converter->setDownmix(true);
    // Output frames per input frame: 100 frames going from 8000 Hz to 16000 Hz give a ratio of 2
    // and a first capacity of 200.
    const double ratio = format.sampleRate() / buffer.format().sampleRate();
    const double firstCapacity = std::ceil(ratio * inputFrames);
    // Written as a negated comparison so that NaN is refused along with values of 2^32 and above,
    // before the cast to an integer.
    if (!(firstCapacity < 4294967296.0)) throw AudioConverterError::failedToCreateBuffer();
    auto output = makeBuffer(format, uint64_t(firstCapacity));
    std::vector<float> result;
    result.reserve(size_t(firstCapacity));
    auto input = oneShotInput(buffer);
    // The first call hands over the whole input. The drain calls reuse the same block, which by
    // then answers endOfStream, so the converter releases its remaining frames instead of starting
    // again.
    auto status = convertOnce(*converter, *output, input);
    appendChannel0(*output, result);
    while (status != AVAudioConverterOutputStatus::endOfStream) {
        auto drain = makeBuffer(format, drainBufferFrames);
        status = convertOnce(*converter, *drain, input);
        appendChannel0(*drain, result);
    }
    if (debug_) {
        logger_.debug("Audio conversion: " + std::to_string(inputFrames) + " samples \u2192 " +
                      std::to_string(result.size()) + " samples, ratio: " +
                      shortestDecimal(double(result.size()) / double(inputFrames)));
    }
    return result;
}

std::vector<float> AudioConverter::mixDownAndInterpolate(const AVAudioPCMBuffer& buffer,
                                                         const AVAudioFormat& format) const {
    // A precondition of this road: a buffer that gives no float channel data is refused.
    if (!buffer.floatChannelData()) throw AudioConverterError::failedToCreateBuffer();
    const uint32_t frames = buffer.frameLength();
    const uint32_t channels = buffer.format().channelCount();
    std::vector<float> mono(frames, 0.0f);
    std::vector<float> channel(frames);
    for (uint32_t c = 0; c < channels; ++c) {
        buffer.copyChannelAsFloat(c, 0, frames, channel.data());
        for (uint32_t i = 0; i < frames; ++i) mono[i] += channel[i];
    }
    // Scaling the sum by 1/channels keeps the mix within the range of its inputs: six channels at
    // 1.0 add up to 6.0 and come back to about 1.0.
    const float scale = 1.0f / float(channels);
    for (float& sample : mono) sample *= scale;
    const double sourceRate = buffer.format().sampleRate();
    // Leaves before the debug line, which reports resampling only.
    if (sourceRate == format.sampleRate()) return mono;

    // Input frames per output frame, the inverse of the ratio in convertWithPlatformConverter.
    // From 48000 Hz to 16000 Hz it is 3, so 4800 frames become 1600; a fractional length is cut
    // off, so 100 frames become 33.
    const double step = sourceRate / format.sampleRate();
    const auto outputLength = size_t(double(frames) / step);
    std::vector<float> resampled(outputLength);
    for (size_t i = 0; i < outputLength; ++i) {
        // Computed afresh from `i` rather than summed up, so rounding errors do not build up over
        // a long recording.
        const double position = step * double(i);
        const auto index = size_t(position);
        const float frac = float(position - double(index));
        // When upsampling, the last positions can lie past the last pair of samples. With 4 frames
        // and a step of 0.5, output 7 sits at 3.5: there is no sample 4 to blend with, so sample 3
        // is repeated.
        if (index + 1 < frames) resampled[i] = (1 - frac) * mono[index] + frac * mono[index + 1];
        else if (index < frames) resampled[i] = mono[index];
        else resampled[i] = 0;
    }
    if (debug_) {
        logger_.debug("Manual resampling: " + std::to_string(channels) + " channels \u2192 mono, " +
                      decimalWithFraction(sourceRate) + "Hz \u2192 " + decimalWithFraction(format.sampleRate()) +
                      "Hz");
    }
    return resampled;
}

}  // namespace velomir
