#pragma once
// The process's sound output and system voice, finishing on the main run loop: the sound
// server's output when one answers at the first call (else an in-memory output that plays
// nothing and is done with it at once), and espeak-ng's voice speaking through it (else an
// in-memory voice without voices).
// This interface names no backend: they are picked where the desktop backends are composed
// (Platform/Linux/LinuxSystemSound.cpp, beside LinuxDesktopServices), as is systemAudioHardware().
#include "Platform/AVFoundation/Playback/AudioOutput.hpp"
#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"

namespace coreaudio {

avfoundation::AudioOutput& systemAudioOutput();
avfoundation::SpeechSynthesizer& systemSpeechSynthesizer();

}  // namespace coreaudio
