#pragma once
// One sound on the sound server: a playback stream of its own, made corked by prepareToPlay()
// (or play()) and filled from the decoded samples as the server asks; play() uncorks it once the
// stream is ready. The current time runs from the server's report that playback started (0
// until then), so a stream the server never starts reads 0. Under the connection's lock.
#include "Platform/AVFoundation/Playback/AudioOutput.hpp"

#include <memory>

namespace pulsedesktop {

class PulseConnection;

std::unique_ptr<avfoundation::WavePlayer> makePulseWavePlayer(std::shared_ptr<PulseConnection> connection,
                                                              avfoundation::AudioBuffer sound);

}  // namespace pulsedesktop
