#include "Platform/CoreAudio/AudioHardware.hpp"
#include "Platform/CoreAudio/MemoryAudioHardware.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace coreaudio {

AudioHardware& systemAudioHardware() {
    static MemoryAudioHardware hardware(foundation::RunLoop::main());
    return hardware;
}

}  // namespace coreaudio
