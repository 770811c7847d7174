// The process's sound services declared in Platform/CoreAudio, made from the desktop backends:
// the sound server's hardware and output (PulseAudio), espeak-ng's voice and logind's lid state,
// which is never waited for.

#include "Platform/AVFoundation/Playback/MemoryPlayback.hpp"
#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/LidState.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Espeak/EspeakVoice.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioHardware.hpp"
#include "Platform/PulseAudio/PulseAudioOutput.hpp"
#include "Platform/Qt/LogindLid.hpp"

namespace coreaudio {
namespace {

std::unique_ptr<AudioHardware> makeSystemAudioHardware() {
    auto& loop = foundation::RunLoop::main();
    // logind answers in the background; until it has, the ACPI button tells.
    auto logind = std::make_shared<qtdesktop::LogindLid>();
    auto lid = [logind] { return lidClosed([&logind] { return logind->closed(); }); };
    if (auto server = pulsedesktop::PulseAudioHardware::connect(loop, lid)) {
        logind->whenChanged([hardware = server.get()] { hardware->lidChanged(); });
        return server;
    }
    // No sound server: no microphone, and no capture can work.
    auto none = std::make_unique<MemoryAudioHardware>(loop);
    none->setAuthorization(AuthorizationStatus::denied, false);
    return none;
}

std::unique_ptr<avfoundation::AudioOutput> makeSystemAudioOutput() {
    auto& loop = foundation::RunLoop::main();
    if (auto server = pulsedesktop::PulseAudioOutput::connect(loop)) return server;
    // No sound server: nothing plays, so what is written is done at once, and no player of a
    // sound can be made.
    auto none = std::make_unique<avfoundation::MemoryAudioOutput>(loop);
    none->setPace(avfoundation::MemoryAudioOutput::Pace::atOnce);
    none->setWavePlayers(avfoundation::MemoryAudioOutput::WavePlayers::none);
    return none;
}

std::unique_ptr<avfoundation::SpeechSynthesizer> makeSystemSpeechSynthesizer() {
    auto& loop = foundation::RunLoop::main();
    if (auto voice = espeakdesktop::EspeakVoice::make(loop, systemAudioOutput())) return voice;
    return std::make_unique<avfoundation::MemorySpeechSynthesizer>(loop, std::vector<avfoundation::Voice>{});
}

}  // namespace

AudioHardware& systemAudioHardware() {
    static std::unique_ptr<AudioHardware> hardware = makeSystemAudioHardware();
    return *hardware;
}

avfoundation::AudioOutput& systemAudioOutput() {
    static std::unique_ptr<avfoundation::AudioOutput> output = makeSystemAudioOutput();
    return *output;
}

avfoundation::SpeechSynthesizer& systemSpeechSynthesizer() {
    static std::unique_ptr<avfoundation::SpeechSynthesizer> voice = makeSystemSpeechSynthesizer();
    return *voice;
}

}  // namespace coreaudio
