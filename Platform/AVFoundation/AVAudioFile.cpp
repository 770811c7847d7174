/*
 * Decodes one audio stream through FFmpeg and hands it out in blocks of planar float. Opening
 * picks the stream, sets up its decoder and settles the length before any sample is decoded. Each
 * read then pulls packets through the decoder and the converter into a queue of pending frames,
 * from which the caller's buffer is filled, so codec frame sizes and read sizes need not match.
 * Reads share one forward position, and there is no seeking. Reaching the end compares the decoded
 * count with the stated length, which is how a cut file is noticed.
 */
#include "Platform/AVFoundation/AVAudioFile.hpp"

#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/FFmpegInput.hpp"
#include "Platform/AVFoundation/PlanarSamples.hpp"
#include "Platform/AVFoundation/RIFFDataSize.hpp"
#include "Platform/Foundation/Error.hpp"

#include "Platform/AVFoundation/FFmpegLibrary.hpp"

#include <algorithm>

namespace avfoundation {

namespace {

using ffmpeg::checkReadableFile;
using ffmpeg::checkSampleRate;
using ffmpeg::damaged;
using ffmpeg::openContainer;
using ffmpeg::unsupported;

std::string ffmpegText(int status) { return ffmpeg::errorText(status); }

}  // namespace

// Owns the FFmpeg objects of one open file. The raw pointers start null and are released by the
// destructor, so open() may throw at any step without cleaning up after itself.
struct AVAudioFile::Impl {
    std::filesystem::path path;
    AVFormatContext* container = nullptr;
    AVCodecContext* decoder = nullptr;
    SwrContext* toPlanarFloat = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    std::optional<AVAudioFormat> format;
    int64_t length = 0;
    bool lengthIsExact = false;  // uncompressed audio: its header tells the frame count exactly
    std::optional<int64_t> framesTheFileCanHold;  // uncompressed audio only
    bool openEnded = false;                       // a WAV whose data ends with the file
    int64_t position = 0;
    // Counts frames leaving the converter, while `position` counts frames handed to the caller.
    // The difference is what waits in `pending`.
    int64_t decodedFrames = 0;
    bool decoderDrained = false;
    bool demuxerEnded = false;
    // The single channel is a placeholder until open() knows the real channel count.
    PlanarSamples pending{1};

    ~Impl() {
        // Without a loaded library none of these pointers can have been set. FFmpeg's free
        // functions accept pointers that are still null, which covers a file that failed halfway
        // through opening.
        if (const auto* av = ffmpeg::loadedLibrary()) {
            av->swr_free(&toPlanarFloat);
            av->av_frame_free(&frame);
            av->av_packet_free(&packet);
            av->avcodec_free_context(&decoder);
            av->avformat_close_input(&container);
        }
    }

    // The order matters: the length needs the stream index, the decoder's sample rate and
    // `lengthIsExact`, so these are settled first.
    void open() {
        checkReadableFile(path);
        container = openContainer(path);
        const AVCodec* codec = nullptr;
        streamIndex = ffmpeg::library().av_find_best_stream(container, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
        if (streamIndex < 0 || !codec) throw unsupported(path, "no audio track");
        AVStream* stream = container->streams[streamIndex];
        decoder = ffmpeg::library().avcodec_alloc_context3(codec);
        if (!decoder || ffmpeg::library().avcodec_parameters_to_context(decoder, stream->codecpar) < 0 ||
            ffmpeg::library().avcodec_open2(decoder, codec, nullptr) < 0)
            throw unsupported(path, "no decoder for its audio");
        checkSampleRate(path, decoder->sample_rate);
        const int channels = decoder->ch_layout.nb_channels;
        // A negative channel count becomes 0, which the format refuses, instead of wrapping to a
        // huge unsigned number.
        format = AVAudioFormat::standard(double(decoder->sample_rate), uint32_t(std::max(channels, 0)));
        if (!format) throw unsupported(path, "no valid sample rate or channel count");
        pending = PlanarSamples(format->channelCount());
        // FFmpeg answers 0 for codecs without a fixed sample size, which marks the audio as
        // compressed here.
        const int bitsPerSample = ffmpeg::library().av_get_exact_bits_per_sample(stream->codecpar->codec_id);
        lengthIsExact = bitsPerSample > 0;
        if (lengthIsExact) {
            // The whole file as samples, header included: a bound however the header lies.
            const uint64_t bitsPerFrame = uint64_t(bitsPerSample) * format->channelCount();
            std::error_code error;
            const uint64_t bytes = std::filesystem::file_size(path, error);
            // Equals bytes * 8 / bitsPerFrame rounded down, split up so that bytes * 8 cannot
            // overflow. For 68 bytes of 16-bit mono: 68 / 16 * 8 = 32, plus 4 * 8 / 16 = 2, gives
            // 34 frames. If the size cannot be read, the bound stays empty.
            if (!error) framesTheFileCanHold = int64_t(bytes / bitsPerFrame * 8 + bytes % bitsPerFrame * 8 / bitsPerFrame);
        }
        length = statedLength(stream);
        openEnded = ffmpeg::shortLastPacketIsTheEnd(container, stream->codecpar, path);
        packet = ffmpeg::library().av_packet_alloc();
        frame = ffmpeg::library().av_frame_alloc();
        if (!packet || !frame) throw std::bad_alloc();
    }

    // Tries the sources from most to least exact: the WAV data size, the stream's duration, the
    // container's duration, and last a count of packets.
    int64_t statedLength(AVStream* stream) {
        const AVRational perFrame{1, decoder->sample_rate};
        if (lengthIsExact && std::string(container->iformat->name) == "wav" && stream->codecpar->block_align > 0) {
            // 64000 data bytes at a block alignment of 2 give 32000 frames. The test for a
            // positive alignment above also prevents a division by zero.
            if (auto bytes = statedRIFFDataSize(path)) return int64_t(*bytes / uint64_t(stream->codecpar->block_align));
        }
        // A duration derived from the bit rate is an estimate, and checkNotTruncated() would
        // measure the decoded audio against it.
        if (container->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) {
            if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
                return ffmpeg::library().av_rescale_q(stream->duration, stream->time_base, perFrame);
            // The container's duration is in microseconds: 1500000 at 16000 Hz becomes 24000
            // frames.
            if (container->duration != AV_NOPTS_VALUE && container->duration > 0)
                return ffmpeg::library().av_rescale_q(container->duration, AV_TIME_BASE_Q, perFrame);
        }
        return countedLength();
    }

    // A guessed duration would cut audio off or invent some: count the packets instead, then
    // start again from the beginning with a fresh container.
    int64_t countedLength() {
        // A second container leaves the read position of `container` at the start, where
        // decodeMore() expects it.
        AVFormatContext* counter = openContainer(path);
        AVPacket* p = ffmpeg::library().av_packet_alloc();
        int64_t total = 0;
        const AVRational timeBase = counter->streams[streamIndex]->time_base;
        while (p && ffmpeg::library().av_read_frame(counter, p) >= 0) {
            // Packets of other streams and packets without a duration add nothing.
            if (p->stream_index == streamIndex && p->duration > 0)
                total += ffmpeg::library().av_rescale_q(p->duration, timeBase, AVRational{1, decoder->sample_rate});
            ffmpeg::library().av_packet_unref(p);
        }
        ffmpeg::library().av_packet_free(&p);
        ffmpeg::library().avformat_close_input(&counter);
        return total;
    }

    // Appends the decoded frame to `pending` as planar float. Rate and channel count must match
    // those found on opening, since the caller's buffers were made for that format.
    void convertFrame() {
        if (frame->sample_rate != decoder->sample_rate ||
            frame->ch_layout.nb_channels != int(format->channelCount()))
            throw damaged(path, "its audio format changes midway");
        // The converter is built from the first frame and kept. Input and output rates are equal,
        // so it changes sample type and layout but does not resample.
        if (!toPlanarFloat) {
            AVChannelLayout layout = frame->ch_layout;
            int status = ffmpeg::library().swr_alloc_set_opts2(&toPlanarFloat, &layout, AV_SAMPLE_FMT_FLTP, frame->sample_rate,
                                             &layout, AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
            if (status < 0 || (status = ffmpeg::library().swr_init(toPlanarFloat)) < 0) throw damaged(path, ffmpegText(status));
        }
        const size_t start = pending.frameCount();
        // Makes room for the whole frame first, then trims to what the converter really produced,
        // so no unwritten frames stay in the queue.
        pending.resize(start + size_t(frame->nb_samples));
        auto out = pending.writePointers(start);
        const int produced = ffmpeg::library().swr_convert(toPlanarFloat, out.data(), frame->nb_samples,
                                         const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (produced < 0) throw damaged(path, ffmpegText(produced));
        pending.resize(start + size_t(produced));
        decodedFrames += produced;
    }

    // Decodes until at least one more frame is pending or the stream has ended.
    bool decodeMore() {
        // Asks the decoder for a frame before feeding it, because one packet may yield several
        // frames or none. Once drained, later calls go straight to the check below, so a cut file
        // keeps failing instead of looking finished.
        while (!decoderDrained) {
            int status = ffmpeg::library().avcodec_receive_frame(decoder, frame);
            if (status == 0) {
                convertFrame();
                ffmpeg::library().av_frame_unref(frame);
                return true;
            }
            if (status == AVERROR_EOF) {
                decoderDrained = true;
                break;
            }
            if (status != AVERROR(EAGAIN)) throw damaged(path, ffmpegText(status));
            // After the flush a decoder should give frames or report its end. Wanting more input
            // then would loop forever.
            if (demuxerEnded) throw damaged(path, "the decoder stalled");
            status = ffmpeg::library().av_read_frame(container, packet);
            if (status == AVERROR_EOF) {
                demuxerEnded = true;
                // A null packet starts the flush: the decoder gives out the frames it still holds,
                // and the loop goes on until it reports its end.
                ffmpeg::library().avcodec_send_packet(decoder, nullptr);
                continue;
            }
            if (status < 0) throw damaged(path, ffmpegText(status));
            if (packet->stream_index == streamIndex) {
                // A last packet that came up short carries this flag too, which is no damage in a
                // WAV whose data runs to the end of the file.
                if ((packet->flags & AV_PKT_FLAG_CORRUPT) && !openEnded) {
                    ffmpeg::library().av_packet_unref(packet);
                    throw damaged(path, "a packet of its audio is corrupt");
                }
                status = ffmpeg::library().avcodec_send_packet(decoder, packet);
                ffmpeg::library().av_packet_unref(packet);
                if (status < 0 && status != AVERROR(EAGAIN)) throw damaged(path, ffmpegText(status));
            } else {
                ffmpeg::library().av_packet_unref(packet);
            }
        }
        checkNotTruncated();
        return false;
    }

    // Compressed audio may decode to a few frames fewer than its container states (encoder delay
    // and padding); more than a couple of codec frames short means the file lost its end.
    void checkNotTruncated() const {
        const int64_t shortfall = length - decodedFrames;
        // With a codec frame of 1024 the tolerance is 4096 frames, with 4608 it is 9216.
        // Uncompressed audio gets none: 16000 of 32000 frames fails, and so would 31999. Decoding
        // more than stated gives a negative shortfall and passes.
        const int64_t tolerance = lengthIsExact ? 0 : std::max<int64_t>(4096, 2 * int64_t(decoder->frame_size));
        if (shortfall > tolerance)
            throw damaged(path, "it ends after " + std::to_string(decodedFrames) + " of " +
                                    std::to_string(length) + " frames");
    }
};

AVAudioFile::AVAudioFile(const std::filesystem::path& forReading) : impl_(std::make_unique<Impl>()) {
    impl_->path = forReading;
    impl_->open();
}

AVAudioFile::~AVAudioFile() = default;

const std::filesystem::path& AVAudioFile::url() const noexcept { return impl_->path; }
// The format is set once construction has succeeded, as open() throws otherwise.
const AVAudioFormat& AVAudioFile::processingFormat() const noexcept { return *impl_->format; }
int64_t AVAudioFile::length() const noexcept { return impl_->length; }
int64_t AVAudioFile::framePosition() const noexcept { return impl_->position; }
std::optional<int64_t> AVAudioFile::framesTheFileCanHold() const noexcept { return impl_->framesTheFileCanHold; }

void AVAudioFile::read(AVAudioPCMBuffer& buffer, uint32_t frameCount) {
    Impl& s = *impl_;
    if (!(buffer.format() == *s.format))
        throw foundation::Error(kOSStatusErrorDomain, -50, "Read buffer is not in the file's processing format");
    // Cleared before decoding, so that a throw does not leave the previous block's length in the
    // buffer.
    buffer.setFrameLength(0);
    const uint32_t wanted = std::min(frameCount, buffer.frameCapacity());
    // With 1152-frame packets and 4096 wanted, decoding stops at 4608 pending frames; 4096 are
    // handed out and 512 wait for the next read. If 0 frames are wanted nothing is decoded, so a
    // length of 0 then says nothing about the end of the file.
    while (s.pending.frameCount() < wanted && s.decodeMore()) {
    }
    const uint32_t count = uint32_t(std::min<size_t>(wanted, s.pending.frameCount()));
    for (uint32_t c = 0; c < s.format->channelCount(); ++c)
        buffer.storeChannelFromFloat(c, 0, count, s.pending.channel(c));
    s.pending.dropFront(count);
    buffer.setFrameLength(count);
    s.position += count;
}

}  // namespace avfoundation
