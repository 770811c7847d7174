#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseAudioHardware.hpp"

namespace coreaudio {
namespace {

std::unique_ptr<AudioHardware> makeSystemAudioHardware() {
    auto& loop = foundation::RunLoop::main();
    if (auto server = pulsedesktop::PulseAudioHardware::connect(loop, [] { return false; })) return server;
    // No sound server: no microphone, and no capture can work.
    auto none = std::make_unique<MemoryAudioHardware>(loop);
    none->setAuthorization(AuthorizationStatus::denied, false);
    return none;
}

}  // namespace

AudioHardware& systemAudioHardware() {
    static std::unique_ptr<AudioHardware> hardware = makeSystemAudioHardware();
    return *hardware;
}

}  // namespace coreaudio
