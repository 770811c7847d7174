#pragma once
// A recording handed to a streaming recognizer as live audio arrives: in buffers of the file's
// own format, a tenth of a second each unless another length is asked for.
#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace velomirdev {

// A tenth of a second per push at 16 kHz, the pace of a microphone's buffers.
inline constexpr std::uint32_t kPushFrames = 1600;

// Hands the file to `push` in buffers of its own format, `frames` frames each (kPushFrames
// unless given as a duration).
template <typename Push>
void pushFile(const std::filesystem::path& file, Push&& push, std::optional<double> bufferMs = std::nullopt) {
    avfoundation::AVAudioFile reader(file);
    const auto frames = bufferMs ? std::max<std::uint32_t>(1, std::uint32_t(*bufferMs * reader.processingFormat().sampleRate() / 1000))
                                 : kPushFrames;
    auto buffer = avfoundation::AVAudioPCMBuffer::make(reader.processingFormat(), frames);
    for (;;) {
        reader.read(*buffer, frames);
        if (buffer->frameLength() == 0) return;
        push(*buffer);
    }
}

}  // namespace velomirdev
