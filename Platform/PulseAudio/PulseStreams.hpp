#pragma once
// What every stream of ours does alike: made in 32-bit float at a rate and channel count,
// played at a volume, and closed with its callbacks cleared first (so none runs on an object
// being taken apart). Under the connection's lock.
#include "Platform/PulseAudio/PulseConnection.hpp"

namespace pulsedesktop {

// A new stream, or nullptr when the format is not one the server takes.
pa_stream* newStream(PulseConnection& connection, const char* name, double sampleRate, int channels);
// Connects a playback stream to the default output; false when the server refused at once.
bool connectPlayback(pa_stream* stream, float volume, const pa_buffer_attr* attributes, pa_stream_flags_t flags);
// Clears the callbacks, disconnects, releases, and sets `stream` to nullptr.
void closeStream(pa_stream*& stream);

}  // namespace pulsedesktop
