#include "Platform/AVFoundation/RIFFDataSize.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include <cstring>
#include <fstream>

namespace avfoundation {

namespace {

uint32_t little32(const unsigned char* bytes) { return foundation::littleEndian<uint32_t>(bytes); }

// The size field of the "data" chunk as written; nothing when there is no RIFF/WAVE data chunk.
std::optional<uint32_t> dataChunkSizeField(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    unsigned char header[12];
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return std::nullopt;
    // Walk the chunks up to "data"; a few dozen at most in any real file.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char chunkHeader[8];
        if (!file.read(reinterpret_cast<char*>(chunkHeader), sizeof chunkHeader)) return std::nullopt;
        const uint32_t size = little32(chunkHeader + 4);
        if (std::memcmp(chunkHeader, "data", 4) == 0) return size;
        file.seekg(std::streamoff(size) + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
    return std::nullopt;
}

bool isOpenSize(uint32_t size) { return size == 0 || size == 0xFFFFFFFFu; }

}  // namespace

std::optional<uint64_t> statedRIFFDataSize(const std::filesystem::path& path) {
    const auto size = dataChunkSizeField(path);
    if (!size || isOpenSize(*size)) return std::nullopt;
    return *size;
}

bool hasOpenRIFFDataSize(const std::filesystem::path& path) {
    const auto size = dataChunkSizeField(path);
    return size && isOpenSize(*size);
}

}  // namespace avfoundation
