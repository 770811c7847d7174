/*
 * Opens a media file with FFmpeg to count its audio streams and note its length, and separately
 * decodes those streams into one mono float mix. The asset closes its container at once; the
 * reader opens its own from the copied path. Each read pulls packets until the tracks hold enough
 * samples: a packet goes through its track's decoder and converter into that track's queue, and
 * the mix is summed from the queues. Reading must have been started successfully before samples
 * can be had.
 */
#include "Platform/AVFoundation/AVAsset.hpp"

#include "Platform/AVFoundation/FFmpegInput.hpp"

#include "Platform/AVFoundation/FFmpegLibrary.hpp"

#include <algorithm>
#include <limits>

namespace avfoundation {

AVAsset::AVAsset(const std::filesystem::path& url) : url_(url) {
    // Stays outside the try so that its error reaches the caller; the catch below would turn it
    // into an unreadable asset.
    ffmpeg::checkReadableFile(url);
    AVFormatContext* container = nullptr;
    try {
        container = ffmpeg::openContainer(url);
    } catch (const foundation::Error&) {
        return;  // not media FFmpeg knows: an unreadable asset
    }
    readable_ = true;
    for (unsigned i = 0; i < container->nb_streams; ++i)
        if (container->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) ++audioTracks_;
    // FFmpeg counts this duration in units of 1/AV_TIME_BASE, a millionth of a second: 1,500,000
    // becomes 1.5.
    if (container->duration != AV_NOPTS_VALUE && container->duration > 0)
        duration_ = double(container->duration) / AV_TIME_BASE;
    ffmpeg::library().avformat_close_input(&container);
}

AVAsset::~AVAsset() = default;

namespace {

// How far one track may run ahead of another before the one behind is taken to have ended: the
// demuxer interleaves tracks far more tightly than this, and a track that stops early must not
// make the others pile up in memory until the end of the file.
constexpr double maximumTrackLagSeconds = 60;

// One audio stream with the decoder and converter it owns, and its queue of mono samples at the
// reader's rate. Samples before `consumed` are already mixed, those from it on still wait;
// `consumed` never passes the end, so available() cannot wrap.
struct Track {
    int stream = -1;
    AVCodecContext* decoder = nullptr;
    SwrContext* toMono = nullptr;
    // The format of the first decoded frame, for which the converter was built; convert holds
    // later frames against it.
    int inputRate = 0;
    int inputFormat = -1;
    int inputChannels = 0;
    std::vector<float> samples;
    size_t consumed = 0;
    bool openEnded = false;  // a WAV whose data ends with the file

    // Both calls accept a null pointer, so a track given up halfway through start is released the
    // same way.
    ~Track() {
        if (const auto* av = ffmpeg::loadedLibrary()) {
            av->swr_free(&toMono);
            av->avcodec_free_context(&decoder);
        }
    }
    size_t available() const { return samples.size() - consumed; }
    void consume(size_t count) {
        consumed += std::min(count, available());
        // Erasing moves the waiting samples forward, so it is put off until fewer remain than are
        // dropped. With 100,000 consumed of 150,000, the last 50,000 move; with 100,000 of 250,000
        // nothing happens yet.
        if (consumed > 65536 && consumed * 2 > samples.size()) {
            samples.erase(samples.begin(), samples.begin() + std::ptrdiff_t(consumed));
            consumed = 0;
        }
    }
};

}  // namespace

struct AVAssetAudioMixReader::Impl {
    std::filesystem::path path;
    bool readable = false;
    int sampleRate = 16000;
    AVFormatContext* container = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    std::vector<std::unique_ptr<Track>> tracks;
    // Set after the decoders and resamplers are drained; no packet is read from then on.
    bool ended = false;

    ~Impl() { close(); }

    // The free calls null their pointers, so closing again from the destructor does nothing, and a
    // null container lets startReading try afresh.
    void close() {
        tracks.clear();
        if (const auto* av = ffmpeg::loadedLibrary()) {
            av->av_frame_free(&frame);
            av->av_packet_free(&packet);
            av->avformat_close_input(&container);
        }
    }

    // May return false or throw with members half set up; startReading closes them in both cases.
    bool start() {
        if (!readable) return false;
        try {
            container = ffmpeg::openContainer(path);
        } catch (const foundation::Error&) {
            return false;
        }
        for (unsigned i = 0; i < container->nb_streams; ++i) {
            const AVCodecParameters* parameters = container->streams[i]->codecpar;
            if (parameters->codec_type != AVMEDIA_TYPE_AUDIO) continue;
            // One track without a decoder fails the whole start, rather than being left out of the
            // mix unnoticed.
            const AVCodec* codec = ffmpeg::library().avcodec_find_decoder(parameters->codec_id);
            if (!codec) return false;
            auto track = std::make_unique<Track>();
            track->stream = int(i);
            track->decoder = ffmpeg::library().avcodec_alloc_context3(codec);
            if (!track->decoder || ffmpeg::library().avcodec_parameters_to_context(track->decoder, parameters) < 0 ||
                ffmpeg::library().avcodec_open2(track->decoder, codec, nullptr) < 0)
                return false;
            ffmpeg::checkSampleRate(path, track->decoder->sample_rate);
            track->openEnded = ffmpeg::shortLastPacketIsTheEnd(container, parameters, path);
            tracks.push_back(std::move(track));
        }
        packet = ffmpeg::library().av_packet_alloc();
        frame = ffmpeg::library().av_frame_alloc();
        if (!packet || !frame) throw std::bad_alloc();
        return !tracks.empty();
    }

    // One channel, the average of the track's channels, resampled to the reader's rate.
    void prepareConverter(Track& track) {
        // Checked again on the decoded frame: its rate can differ from the one known at opening,
        // and this is the rate the resampler is built for.
        ffmpeg::checkSampleRate(path, frame->sample_rate);
        AVChannelLayout input{};
        // Some streams state a channel count but no speaker order; the resampler then gets
        // FFmpeg's default layout for that count.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            ffmpeg::library().av_channel_layout_default(&input, frame->ch_layout.nb_channels);
        else
            ffmpeg::library().av_channel_layout_copy(&input, &frame->ch_layout);
        // The default layout of one channel is AV_CHANNEL_LAYOUT_MONO; that macro's designated
        // initializer leaves a member out, which clang warns about.
        AVChannelLayout mono{};
        ffmpeg::library().av_channel_layout_default(&mono, 1);
        int status = ffmpeg::library().swr_alloc_set_opts2(&track.toMono, &mono, AV_SAMPLE_FMT_FLT, sampleRate, &input,
                                         AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        const int channels = input.nb_channels;
        ffmpeg::library().av_channel_layout_uninit(&input);
        if (status < 0 || channels < 1) throw ffmpeg::damaged(path, "its audio has no channels");
        // A single output row of equal weights, 0.5 and 0.5 for stereo, in place of FFmpeg's own
        // downmix weights. It has to be set before swr_init, which fixes the mix.
        std::vector<double> matrix(size_t(channels), 1.0 / channels);
        if ((status = ffmpeg::library().swr_set_matrix(track.toMono, matrix.data(), channels)) < 0 ||
            (status = ffmpeg::library().swr_init(track.toMono)) < 0)
            throw ffmpeg::damaged(path, ffmpeg::errorText(status));
        track.inputRate = frame->sample_rate;
        track.inputFormat = frame->format;
        track.inputChannels = frame->ch_layout.nb_channels;
    }

    // Converts `frame` (or, without one, what the resampler still holds) onto the track's samples.
    void convert(Track& track, const AVFrame* input) {
        // The first frame decides the converter's input format. prepareConverter reads the member
        // `frame`, which is also what receiveFrames passes as `input`. A later change of format
        // throws, since the converter would misread the new data.
        if (input) {
            if (!track.toMono) prepareConverter(track);
            else if (input->sample_rate != track.inputRate || input->format != track.inputFormat ||
                     input->ch_layout.nb_channels != track.inputChannels)
                throw ffmpeg::damaged(path, "its audio format changes midway");
        }
        // A track drained without ever giving a frame has no converter and so nothing held back.
        if (!track.toMono) return;
        const int inputFrames = input ? input->nb_samples : 0;
        // An upper bound that counts samples still inside the resampler. The queue grows by it and
        // is cut back to what was really produced: over time, 1,024 frames at 48 kHz give about
        // 341 at 16 kHz.
        const int room = ffmpeg::library().swr_get_out_samples(track.toMono, inputFrames);
        if (room <= 0) return;
        const size_t start = track.samples.size();
        track.samples.resize(start + size_t(room));
        uint8_t* out[] = {reinterpret_cast<uint8_t*>(track.samples.data() + start)};
        const int produced =
            ffmpeg::library().swr_convert(track.toMono, out, room, input ? const_cast<const uint8_t**>(input->extended_data) : nullptr,
                        inputFrames);
        if (produced < 0) throw ffmpeg::damaged(path, ffmpeg::errorText(produced));
        track.samples.resize(start + size_t(produced));
    }

    // One packet can give no frame or several, hence the loop. EAGAIN means the decoder wants
    // another packet, AVERROR_EOF that it is fully drained; both are normal ends.
    void receiveFrames(Track& track) {
        for (;;) {
            const int status = ffmpeg::library().avcodec_receive_frame(track.decoder, frame);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return;
            if (status < 0) throw ffmpeg::damaged(path, ffmpeg::errorText(status));
            convert(track, frame);
            ffmpeg::library().av_frame_unref(frame);
        }
    }

    // Null for streams without a track, such as video; pump drops their packets.
    Track* trackOf(int stream) {
        for (auto& track : tracks)
            if (track->stream == stream) return track.get();
        return nullptr;
    }

    // Reads one packet into its track; at the end of the file drains every decoder and resampler.
    void pump() {
        const int status = ffmpeg::library().av_read_frame(container, packet);
        if (status == AVERROR_EOF) {
            for (auto& track : tracks) {
                // A null packet makes the decoder give up the frames it held back. They must pass
                // through the resampler before the null convert empties it, or the track's last
                // samples would be lost or out of order.
                ffmpeg::library().avcodec_send_packet(track->decoder, nullptr);
                receiveFrames(*track);
                convert(*track, nullptr);
            }
            ended = true;
            return;
        }
        if (status < 0) throw ffmpeg::damaged(path, ffmpeg::errorText(status));
        Track* track = trackOf(packet->stream_index);
        if (!track) {
            ffmpeg::library().av_packet_unref(packet);
            return;
        }
        // FFmpeg also flags a packet cut short by the end of the file. On an openEnded track that
        // packet holds the last real samples, so it is decoded instead of refused.
        if ((packet->flags & AV_PKT_FLAG_CORRUPT) && !track->openEnded) {
            ffmpeg::library().av_packet_unref(packet);
            throw ffmpeg::damaged(path, "a packet of its audio is corrupt");
        }
        const int sent = ffmpeg::library().avcodec_send_packet(track->decoder, packet);
        ffmpeg::library().av_packet_unref(packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) throw ffmpeg::damaged(path, ffmpeg::errorText(sent));
        receiveFrames(*track);
        padLaggingTracks();
    }

    // Tops up with silence any track more than the lag behind the fullest one, which lets next go
    // on mixing. At 16,000 Hz the lag is 960,000 samples: with 1,000,000 waiting in one track and
    // 10,000 in another, the second is filled to 40,000. The early return keeps `ahead - lag` from
    // wrapping below zero.
    void padLaggingTracks() {
        size_t ahead = 0;
        for (const auto& track : tracks) ahead = std::max(ahead, track->available());
        const auto lag = size_t(maximumTrackLagSeconds * sampleRate);
        if (ahead <= lag) return;
        for (auto& track : tracks)
            if (track->available() < ahead - lag) track->samples.resize(track->consumed + ahead - lag, 0.0f);
    }

    // Frames every track can give now: while tracks still decode, the shortest decides; after the
    // end, the longest (the others add silence).
    size_t readyFrames() const {
        // With 500 and 800 samples waiting, 500 are ready before the end and 800 after it. Without
        // tracks `shortest` would stay at the largest size_t, but start refuses such a file.
        size_t shortest = std::numeric_limits<size_t>::max(), longest = 0;
        for (const auto& track : tracks) {
            shortest = std::min(shortest, track->available());
            longest = std::max(longest, track->available());
        }
        return ended ? longest : shortest;
    }

    std::vector<float> next(size_t maximumFrames) {
        // Without a successful startReading the result is empty, just as at the end.
        if (!container) return {};
        // A request for zero would give an empty block, which callers take for the end, so at
        // least one frame is asked for.
        maximumFrames = std::max<size_t>(maximumFrames, 1);
        while (!ended && readyFrames() < maximumFrames) pump();
        // Less than the maximum only after the end, and zero once every queue is empty.
        const size_t count = std::min(readyFrames(), maximumFrames);
        std::vector<float> mixed(count, 0.0f);
        for (auto& track : tracks) {
            const size_t from = std::min(count, track->available());
            const float* samples = track->samples.data() + track->consumed;
            // A plain sum, neither scaled nor clipped: two tracks at 0.8 give 1.6.
            for (size_t i = 0; i < from; ++i) mixed[i] += samples[i];
            track->consume(from);
        }
        return mixed;
    }
};

// Copies what it needs from the asset, which therefore need not outlive the reader.
AVAssetAudioMixReader::AVAssetAudioMixReader(const AVAsset& asset, int sampleRate) : impl_(std::make_unique<Impl>()) {
    impl_->path = asset.url();
    impl_->readable = asset.isReadable();
    impl_->sampleRate = sampleRate;
}

AVAssetAudioMixReader::~AVAssetAudioMixReader() = default;

// With a container already open this returns true and reading carries on where it was; it does not
// rewind, even after the end.
bool AVAssetAudioMixReader::startReading() {
    if (impl_->container) return true;
    try {
        if (impl_->start()) return true;
    } catch (...) {
        impl_->close();
        throw;
    }
    impl_->close();
    return false;
}

std::vector<float> AVAssetAudioMixReader::copyNextSamples(size_t maximumFrames) { return impl_->next(maximumFrames); }

}  // namespace avfoundation
