#pragma once
// One Kokoro voice: 510 rows of 256 floats (the first 128 of a row the timbre, the last 128 the
// style), one row per phoneme count. The binary form is the 130560 floats little-endian with no
// header (522240 bytes); the JSON form an object of rows "1" to "510", 256 numbers each. Every
// way of making a pack checks the count, so a pack never holds another.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace velomir {

struct KokoroAneStyle {
    std::vector<float> styleS;       // values 128 to 255 of the row
    std::vector<float> styleTimbre;  // values 0 to 127
};

class KokoroAneVoicePack {
public:
    static constexpr std::size_t elementCount = 510 * 256;
    static constexpr std::size_t byteCount = elementCount * sizeof(float);
    // Larger than any JSON voice pack (about 2 MB); its parse takes many times its size.
    static constexpr std::size_t maximumJSONBytes = 8u << 20;

    // Throws KokoroAneError::invalidVoicePack("expected 130560 fp32 elements, got <n>", or "a value
    // is not a finite number").
    explicit KokoroAneVoicePack(std::vector<float> storage);

    // Throws voicePackMissing (no file), invalidVoicePack ("file size <n> is not a multiple of
    // sizeof(Float)=4", or the count), the read error (foundation::Error for a pipe, a device or
    // a folder). The size is checked before reading.
    static KokoroAneVoicePack load(const std::filesystem::path& file);
    static KokoroAneVoicePack fromBinary(std::span<const std::uint8_t> bytes);
    // Throws invalidVoicePack ("JSON voice pack is not an object", "JSON voice pack row <i>
    // missing or not 256 numbers") or the JSON parser's error.
    static KokoroAneVoicePack fromJSON(std::string_view json);
    static void checkElementCount(std::size_t count);

    const std::vector<float>& storage() const noexcept { return storage_; }
    std::vector<std::uint8_t> floatBytes() const;
    // Row min(max(n − 1, 0), 509).
    KokoroAneStyle style(std::size_t phonemeCount) const;

private:
    std::vector<float> storage_;
};

}  // namespace velomir
