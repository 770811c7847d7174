#include "Platform/PulseAudio/PulseWavePlayer.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/PulseAudio/PulseConnection.hpp"
#include "Platform/PulseAudio/PulseStreams.hpp"

#include <algorithm>
#include <chrono>
#include <optional>

namespace pulsedesktop {
namespace {

class PulseWavePlayer final : public avfoundation::WavePlayer {
public:
    PulseWavePlayer(std::shared_ptr<PulseConnection> connection, avfoundation::AudioBuffer sound)
        : connection_(std::move(connection)), sound_(std::move(sound)) {}
    ~PulseWavePlayer() override {
        PulseConnection::Lock lock(*connection_);
        closeStream(stream_);
    }

    void prepareToPlay() override {
        PulseConnection::Lock lock(*connection_);
        openStream();
    }
    void play() override {
        PulseConnection::Lock lock(*connection_);
        wantsToPlay_ = true;
        if (openStream()) uncorkWhenReady();
    }
    void stop() override {
        PulseConnection::Lock lock(*connection_);
        closeStream(stream_);
        written_ = 0;
        wantsToPlay_ = uncorked_ = false;
        startedAt_.reset();
    }
    void setVolume(float volume) override {
        PulseConnection::Lock lock(*connection_);
        volume_ = volume;
        if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;  // the connect takes volume_
        pa_cvolume volumes;
        pa_cvolume_set(&volumes, uint8_t(sound_.channels), pa_sw_volume_from_linear(std::clamp(double(volume), 0.0, 1.0)));
        if (pa_operation* operation = pa_context_set_sink_input_volume(connection_->context(), pa_stream_get_index(stream_),
                                                                       &volumes, nullptr, nullptr))
            pa_operation_unref(operation);
    }
    double duration() const override { return sound_.duration(); }
    double currentTime() const override {
        PulseConnection::Lock lock(*connection_);
        if (!startedAt_) return 0;
        const double since = foundation::secondsSince(*startedAt_);
        return std::min(since, duration());
    }

private:
    // A corked stream being filled; false when the server cannot take one. The server's
    // playing position is no proof of playing (it moves for a corked stream too), so the time
    // counts from the server's report that playback started.
    bool openStream() {
        if (stream_) return true;
        if (!connection_->isReady()) return false;
        stream_ = newStream(*connection_, "Sound", sound_.sampleRate, sound_.channels);
        if (!stream_) return false;
        pa_stream_set_write_callback(stream_, writeMore, this);
        pa_stream_set_state_callback(stream_, [](pa_stream*, void* userdata) {
            static_cast<PulseWavePlayer*>(userdata)->uncorkWhenReady();
        }, this);
        pa_stream_set_started_callback(stream_, [](pa_stream*, void* userdata) {
            static_cast<PulseWavePlayer*>(userdata)->startedAt_ = std::chrono::steady_clock::now();
        }, this);
        // Playback starts once 10 ms are there, so even the shortest sound starts.
        const size_t frame = size_t(sound_.channels) * sizeof(float);
        pa_buffer_attr attributes{uint32_t(-1), uint32_t(-1), uint32_t(frame * size_t(sound_.sampleRate / 100)),
                                  uint32_t(-1), uint32_t(-1)};
        const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED);
        if (!connectPlayback(stream_, volume_, &attributes, flags)) {
            closeStream(stream_);
            return false;
        }
        return true;
    }

    // Under the lock; uncorking must wait until the stream is ready.
    void uncorkWhenReady() {
        if (!wantsToPlay_ || uncorked_ || !stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
        uncorked_ = true;
        if (pa_operation* operation = pa_stream_cork(stream_, 0, nullptr, nullptr)) pa_operation_unref(operation);
    }

    static void writeMore(pa_stream* stream, size_t bytes, void* userdata) {
        auto* player = static_cast<PulseWavePlayer*>(userdata);
        const auto& samples = player->sound_.samples;
        const size_t frame = size_t(player->sound_.channels) * sizeof(float);
        const size_t left = (samples.size() - player->written_) * sizeof(float);
        const size_t now = std::min(bytes, left) / frame * frame;
        if (now > 0 && pa_stream_write(stream, samples.data() + player->written_, now, nullptr, 0, PA_SEEK_RELATIVE) == 0)
            player->written_ += now / sizeof(float);
        if (player->written_ >= samples.size()) pa_stream_set_write_callback(stream, nullptr, nullptr);
    }

    std::shared_ptr<PulseConnection> connection_;
    avfoundation::AudioBuffer sound_;
    pa_stream* stream_ = nullptr;
    size_t written_ = 0;  // samples given to the server
    float volume_ = 1;
    bool wantsToPlay_ = false, uncorked_ = false;
    std::optional<std::chrono::steady_clock::time_point> startedAt_;
};

}  // namespace

std::unique_ptr<avfoundation::WavePlayer> makePulseWavePlayer(std::shared_ptr<PulseConnection> connection,
                                                              avfoundation::AudioBuffer sound) {
    return std::make_unique<PulseWavePlayer>(std::move(connection), std::move(sound));
}

}  // namespace pulsedesktop
