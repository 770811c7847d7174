/*
 * Builds, connects and closes the library's streams. A stream from `newStream` is not connected
 * yet: the caller sets its callbacks first, then connects it, and ends with `closeStream` even if
 * connecting failed.
 */
#include "Platform/PulseAudio/PulseStreams.hpp"

#include <algorithm>
#include <cmath>

namespace pulsedesktop {

pa_stream* newStream(PulseConnection& connection, const char* name, double sampleRate, int channels) {
    // Checked before the casts, which would hide bad values: 258 channels would become 2 in a
    // byte. NaN fails the range test as well.
    if (!(sampleRate >= 1 && sampleRate <= PA_RATE_MAX) || channels < 1 || channels > int(PA_CHANNELS_MAX)) return nullptr;
    pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(std::lround(sampleRate)), static_cast<uint8_t>(channels)};
    if (!pa_sample_spec_valid(&sampleFormat)) return nullptr;
    return pa_stream_new(connection.context(), name, &sampleFormat, nullptr);
}

bool connectPlayback(pa_stream* stream, float volume, const pa_buffer_attr* attributes, pa_stream_flags_t flags) {
    pa_cvolume volumes;
    // A volume that is not a number plays at full level; 1.5 is cut to 1.
    const double linear = std::isfinite(volume) ? std::clamp(double(volume), 0.0, 1.0) : 1.0;
    pa_cvolume_set(&volumes, pa_stream_get_sample_spec(stream)->channels, pa_sw_volume_from_linear(linear));
    // True means only that the request went out; a later refusal shows in the stream's state.
    return pa_stream_connect_playback(stream, nullptr, attributes, flags, &volumes, nullptr) == 0;
}

void closeStream(pa_stream*& stream) {
    if (!stream) return;
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_latency_update_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_started_callback(stream, nullptr, nullptr);
    pa_stream_set_moved_callback(stream, nullptr, nullptr);
    // Only a stream being set up or ready is disconnected; an unconnected or failed one is just
    // released.
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

}  // namespace pulsedesktop
