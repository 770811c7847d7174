/*
 * Checks the RIFF/WAVE header, then walks the chunks until the data chunk, whose samples are
 * returned in the format the preceding "fmt " chunk gave. The RIFF size field is not consulted;
 * the span's own length bounds the walk.
 */
#include "Platform/AVFoundation/Playback/WaveBytes.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include <cstring>

namespace avfoundation {
namespace {

// Reads 2 bytes for size 2 and 4 otherwise, without a bounds check: callers make sure the range
// lies inside.
uint32_t little(std::span<const uint8_t> bytes, size_t offset, int size) {
    const uint8_t* at = bytes.data() + offset;
    return size == 2 ? foundation::littleEndian<uint16_t>(at) : foundation::littleEndian<uint32_t>(at);
}

bool tagAt(std::span<const uint8_t> bytes, size_t offset, const char* tag) {
    return offset + 4 <= bytes.size() && std::memcmp(bytes.data() + offset, tag, 4) == 0;
}

}  // namespace

std::optional<AudioBuffer> decodeWaveBytes(std::span<const uint8_t> bytes) {
    if (!tagAt(bytes, 0, "RIFF") || !tagAt(bytes, 8, "WAVE")) return std::nullopt;
    std::optional<AudioBuffer> format;
    for (size_t offset = 12; offset + 8 <= bytes.size();) {
        const size_t size = little(bytes, offset + 4, 4);
        const size_t body = offset + 8;
        // The loop condition keeps body within the span, so the subtraction cannot wrap.
        const size_t available = std::min(size, bytes.size() - body);  // a data chunk may be cut short
        if (tagAt(bytes, offset, "fmt ")) {
            // The length test comes first, as it keeps the reads up to body + 16 in bounds.
            if (available < 16 || little(bytes, body, 2) != 1 || little(bytes, body + 14, 2) != 16) return std::nullopt;
            const auto channels = int(little(bytes, body + 2, 2));
            const auto rate = little(bytes, body + 4, 4);
            if (channels < 1 || rate == 0) return std::nullopt;
            format = AudioBuffer{{}, double(rate), channels};
        } else if (tagAt(bytes, offset, "data")) {
            if (!format) return std::nullopt;
            const size_t frameBytes = size_t(format->channels) * 2;
            // Whole frames only: 10 bytes of stereo hold 10 / 4 = 2 frames, so 4 samples.
            const size_t samples = available / frameBytes * size_t(format->channels);
            format->samples.reserve(samples);
            for (size_t i = 0; i < samples; ++i)
                format->samples.push_back(float(int16_t(uint16_t(little(bytes, body + 2 * i, 2)))) / 32768.0f);
            return format;
        }
        // A chunk at 12 with size 3 has its body at 20, and the next starts at 20 + 3 + 1 = 24.
        offset = body + size + (size & 1);  // chunks are padded to even sizes
        if (offset < body) break;           // a size that wraps around
    }
    return std::nullopt;
}

}  // namespace avfoundation
