/*
 * Turns source buffers pulled from a callback into buffers of another sample type, channel count
 * or rate. Each conversion loops: it delivers converted frames that are waiting, and only when
 * none are left asks for more input, which is remapped as planar floats and resampled if the rates
 * differ. Frames that do not fit wait for the next call, so one converter serves one continuous
 * stream. When the input ends, the resampler is emptied once; nothing resets the converter for a
 * second stream.
 */
#include "Platform/AVFoundation/AVAudioConverter.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/PlanarSamples.hpp"

#include "Platform/AVFoundation/FFmpegLibrary.hpp"

#include <algorithm>

namespace avfoundation {

namespace {

foundation::Error resamplerError(int status, const std::string& what) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ffmpeg::library().av_strerror(status, text, sizeof text);
    return foundation::Error("NSOSStatusErrorDomain", status, what + ": " + text);
}

}  // namespace

struct AVAudioConverter::Impl {
    AVAudioFormat from;
    AVAudioFormat to;
    std::string algorithm = AVSampleRateConverterAlgorithm_Normal;
    // Below the 96 that makeResampler asks for, so choosing the mastering algorithm without
    // raising the quality leaves the ordinary filter in use.
    int quality = 64;
    SwrContext* resampler = nullptr;  // only when the rates differ, made at the first conversion
    PlanarSamples pending;            // converted frames not yet delivered
    // One input channel at a time for mixInto, kept between calls to spare allocations.
    std::vector<float> scratch;
    // Once set, the input block is not asked again.
    bool inputEnded = false;
    bool flushed = false;
    bool downmix = false;

    Impl(const AVAudioFormat& f, const AVAudioFormat& t) : from(f), to(t), pending(t.channelCount()) {}
    ~Impl() {
        if (const auto* av = ffmpeg::loadedLibrary()) av->swr_free(&resampler);
    }

    bool needsResampling() const { return from.sampleRate() != to.sampleRate(); }

    // Input and output share the output's channel layout and planar float samples, because take
    // has already remapped the channels; the resampler changes only the rate.
    void makeResampler() {
        AVChannelLayout layout;
        ffmpeg::library().av_channel_layout_default(&layout, int(to.channelCount()));
        const bool mastering = algorithm == AVSampleRateConverterAlgorithm_Mastering && quality >= 96;
        // Band-limited resampling either way; mastering quality uses the SoX engine at its highest
        // precision, falling back to a long windowed-sinc filter where that engine is missing.
        for (int attempt = mastering ? 0 : 1; attempt < 2; ++attempt) {
            // Drops the context of a failed first attempt, which swr_alloc_set_opts2 would
            // otherwise reuse with its soxr settings.
            ffmpeg::library().swr_free(&resampler);
            int status = ffmpeg::library().swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_FLTP, int(to.sampleRate()),
                                             &layout, AV_SAMPLE_FMT_FLTP, int(from.sampleRate()), 0, nullptr);
            if (status < 0) throw resamplerError(status, "Cannot configure the resampler");
            if (attempt == 0) {
                // Options count only if set before swr_init. An FFmpeg without soxr fails there,
                // which leads to the second attempt.
                ffmpeg::library().av_opt_set(resampler, "resampler", "soxr", 0);
                ffmpeg::library().av_opt_set_double(resampler, "precision", 20, 0);  // 20-bit: about 120 dB of rejection
            } else if (mastering) {
                ffmpeg::library().av_opt_set_int(resampler, "filter_size", 64, 0);
                ffmpeg::library().av_opt_set_int(resampler, "phase_shift", 14, 0);
                ffmpeg::library().av_opt_set_double(resampler, "cutoff", 0.97, 0);
            }
            status = ffmpeg::library().swr_init(resampler);
            if (status >= 0) break;
            if (attempt == 1) throw resamplerError(status, "Cannot start the resampler");
        }
        ffmpeg::library().av_channel_layout_uninit(&layout);
    }

    // Remaps the channels of `input` onto the output's and appends them (resampled when needed).
    void take(const AVAudioPCMBuffer& input) {
        const uint32_t frames = input.frameLength();
        if (frames == 0) return;
        PlanarSamples remapped(to.channelCount());
        remapped.resize(frames);
        // Downmix matters only for several channels into one. Without it, stereo to mono keeps the
        // first channel and drops the second.
        if (downmix && to.channelCount() == 1 && from.channelCount() > 1) {
            mixInto(input, remapped.channel(0));
        } else {
            for (uint32_t c = 0; c < to.channelCount(); ++c) {
                // A mono input gives channel 0 to every output channel, since min(c, 0) is 0. From
                // stereo to four channels, channels 2 and 3 are not written.
                if (c < from.channelCount() || from.channelCount() == 1)
                    input.copyChannelAsFloat(std::min(c, from.channelCount() - 1), 0, frames, remapped.channel(c));
            }
        }
        if (!needsResampling()) {
            pending.append(remapped, 0, frames);
            return;
        }
        // Modest slices keep the resampler's working set in cache on hour-long inputs.
        constexpr uint32_t slice = 1 << 16;
        // 150,000 frames go through as 65,536, 65,536 and 18,928. The resampler keeps its state
        // between slices, so the cuts leave no seams.
        for (uint32_t done = 0; done < frames; done += slice) {
            auto in = remapped.pointers();
            // These are byte pointers, so the frame offset is multiplied by the size of a float.
            for (auto& pointer : in) pointer += size_t(done) * sizeof(float);
            runResampler(in, int(std::min(slice, frames - done)));
        }
    }

    // The average of every input channel: their sum in channel order, times one over their count.
    void mixInto(const AVAudioPCMBuffer& input, float* mono) {
        const uint32_t frames = input.frameLength();
        std::fill(mono, mono + frames, 0.0f);
        scratch.resize(frames);
        for (uint32_t c = 0; c < from.channelCount(); ++c) {
            input.copyChannelAsFloat(c, 0, frames, scratch.data());
            for (uint32_t i = 0; i < frames; ++i) mono[i] += scratch[i];
        }
        const float scale = 1.0f / float(from.channelCount());
        for (uint32_t i = 0; i < frames; ++i) mono[i] *= scale;
    }

    // An empty `in` with zero frames passes null to swr_convert, which flushes the tail the filter
    // still holds.
    void runResampler(std::vector<const uint8_t*> in, int frames) {
        const int room = ffmpeg::library().swr_get_out_samples(resampler, frames);
        if (room < 0) throw resamplerError(room, "Resampling failed");
        const size_t start = pending.frameCount();
        // Makes room for the upper bound, then trims to the frames really produced. The write
        // pointers are taken after growing, since they must point into the new room.
        pending.resize(start + size_t(room));
        auto out = pending.writePointers(start);
        const int produced = ffmpeg::library().swr_convert(resampler, out.data(), room, in.empty() ? nullptr : in.data(), frames);
        if (produced < 0) throw resamplerError(produced, "Resampling failed");
        pending.resize(start + size_t(produced));
    }

    // Appends behind what the output already holds. With 700 frames pending and 600 of 1,024
    // filled, 424 move over and 276 stay for the next call.
    void deliver(AVAudioPCMBuffer& output) {
        const uint32_t count = uint32_t(std::min<size_t>(pending.frameCount(),
                                                         output.frameCapacity() - output.frameLength()));
        for (uint32_t c = 0; c < to.channelCount(); ++c)
            output.storeChannelFromFloat(c, output.frameLength(), count, pending.channel(c));
        output.setFrameLength(output.frameLength() + count);
        pending.dropFront(count);
    }
};

// The resampler is not built here, so rates FFmpeg refuses show up only as an error from the first
// convert.
std::unique_ptr<AVAudioConverter> AVAudioConverter::make(const AVAudioFormat& from, const AVAudioFormat& to) {
    // The resampler works on whole-hertz rates.
    if (from.sampleRate() != double(int(from.sampleRate())) || to.sampleRate() != double(int(to.sampleRate())))
        return nullptr;
    return std::unique_ptr<AVAudioConverter>(new AVAudioConverter(std::make_unique<Impl>(from, to)));
}

AVAudioConverter::AVAudioConverter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AVAudioConverter::~AVAudioConverter() = default;

const AVAudioFormat& AVAudioConverter::inputFormat() const noexcept { return impl_->from; }
const AVAudioFormat& AVAudioConverter::outputFormat() const noexcept { return impl_->to; }
// Algorithm and quality are read once, when the first conversion builds the resampler; downmix is
// read for each input buffer.
void AVAudioConverter::setSampleRateConverterAlgorithm(std::string algorithm) {
    impl_->algorithm = std::move(algorithm);
}
void AVAudioConverter::setSampleRateConverterQuality(int quality) { impl_->quality = quality; }
void AVAudioConverter::setDownmix(bool downmix) { impl_->downmix = downmix; }

AVAudioConverterOutputStatus AVAudioConverter::convert(AVAudioPCMBuffer& output,
                                                       std::optional<foundation::Error>& outError,
                                                       const AVAudioConverterInputBlock& inputBlock) {
    Impl& s = *impl_;
    output.setFrameLength(0);
    if (!(output.format() == s.to)) {
        outError = foundation::Error("NSOSStatusErrorDomain", -50, "Output buffer of the wrong format");
        return AVAudioConverterOutputStatus::error;
    }
    try {
        // Built this late so that settings made after make() still count.
        if (s.needsResampling() && !s.resampler) s.makeResampler();
        while (output.frameLength() < output.frameCapacity()) {
            // Waiting frames go out before more input is asked for, which keeps them in order and
            // `pending` small.
            if (s.pending.frameCount() > 0) {
                s.deliver(output);
                continue;
            }
            if (s.inputEnded) {
                if (s.needsResampling() && !s.flushed) {
                    // The flush may add frames to `pending`, so the loop goes round again to
                    // deliver them before the end is reported.
                    s.flushed = true;
                    s.runResampler({}, 0);
                    continue;
                }
                // Can come with frames in `output`: if 300 of 1,024 were filled when the input
                // ended, those 300 are the last, so the caller must use the frame length before
                // stopping.
                return AVAudioConverterOutputStatus::endOfStream;
            }
            // A block that leaves the status alone thereby ends the stream.
            auto status = AVAudioConverterInputStatus::endOfStream;
            // The number asked for is the free output room, not scaled by rate: 1,024 frames at 16
            // kHz need about 3,072 at 48 kHz. It is only a hint; take accepts any length, and an
            // empty buffer just causes another request.
            const AVAudioPCMBuffer* input = inputBlock(output.frameCapacity() - output.frameLength(), status);
            if (status == AVAudioConverterInputStatus::endOfStream) {
                s.inputEnded = true;
            } else if (status == AVAudioConverterInputStatus::noDataNow) {
                // Not remembered, so the next convert asks the block again.
                return output.frameLength() > 0 ? AVAudioConverterOutputStatus::haveData
                                                : AVAudioConverterOutputStatus::inputRanDry;
            } else if (!input || !(input->format() == s.from)) {
                outError = foundation::Error("NSOSStatusErrorDomain", -50, "Input buffer of the wrong format");
                return AVAudioConverterOutputStatus::error;
            } else {
                s.take(*input);
            }
        }
        return AVAudioConverterOutputStatus::haveData;
    } catch (const foundation::Error& error) {
        // Frames delivered earlier in this call stay in `output`. Other exceptions, such as
        // std::bad_alloc, pass through to the caller.
        outError = error;
        return AVAudioConverterOutputStatus::error;
    }
}

}  // namespace avfoundation
