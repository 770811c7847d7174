// WAV files: opened and read to the end, or refused with foundation::Error.
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/Foundation/Error.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>

// Reads the input through one reused 4096-frame buffer, summing the frames delivered, and aborts
// when the sum passes the file's own bound.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        avfoundation::AVAudioFile file(fuzzharness::asFile(data, size, "input.wav"));
        auto buffer = avfoundation::AVAudioPCMBuffer::make(file.processingFormat(), 4096);
        if (!buffer) return 0;
        std::int64_t frames = 0;
        // Only an empty read ends the loop: 5000 frames could come as 4096, 904, then 0.
        do {
            file.read(*buffer, 4096);
            frames += buffer->frameLength();
        } while (buffer->frameLength() > 0);
        // Skipped when the file gives no bound.
        if (auto most = file.framesTheFileCanHold(); most && frames > *most) std::abort();
    } catch (const foundation::Error&) {
    }
    return 0;
}
