/*
 * Holds a voice as a table of 510 rows of 256 floats and picks the row that suits a phoneme count.
 * Binary files, raw bytes and JSON are each turned into a float vector and passed to one
 * constructor, which enforces the element count and finite values. An object that exists is
 * therefore complete, and the row lookup relies on that instead of checking bounds again. The
 * table can also be written back as little-endian bytes.
 */
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include "Platform/Foundation/LittleEndian.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <bit>
#include <cstring>

namespace velomir {

namespace {

constexpr std::size_t kRows = 510, kRowWidth = 256;

// Catches a size such as 4098, which would leave two bytes over after the last whole float.
void checkByteCount(std::uintmax_t bytes) {
    if (bytes % sizeof(float) != 0)
        throw KokoroAneError::invalidVoicePack("file size " + std::to_string(bytes) +
                                               " is not a multiple of sizeof(Float)=4");
}

}  // namespace

void KokoroAneVoicePack::checkElementCount(std::size_t count) {
    if (count != elementCount)
        throw KokoroAneError::invalidVoicePack("expected " + std::to_string(elementCount) + " fp32 elements, got " +
                                               std::to_string(count));
}

// The count is checked before the values are scanned, so a wrong size is the error reported when
// both are wrong.
KokoroAneVoicePack::KokoroAneVoicePack(std::vector<float> storage) : storage_(std::move(storage)) {
    checkElementCount(storage_.size());
    if (!foundation::allFinite(storage_)) throw KokoroAneError::invalidVoicePack("a value is not a finite number");
}

KokoroAneVoicePack KokoroAneVoicePack::load(const std::filesystem::path& file) {
    std::error_code error;
    // With an error code passed in, a failed lookup counts as a missing file instead of throwing a
    // filesystem error.
    if (!std::filesystem::exists(file, error)) throw KokoroAneError::voicePackMissing(file);
    foundation::checkRegularFile(file);
    // The size is judged from the file's metadata, so a file of the wrong length is refused before
    // its contents are read.
    const auto size = std::filesystem::file_size(file);
    checkByteCount(size);
    checkElementCount(std::size_t(size / sizeof(float)));
    return fromBinary(foundation::readFileBytes(file, byteCount));
}

KokoroAneVoicePack KokoroAneVoicePack::fromBinary(std::span<const std::uint8_t> bytes) {
    // Only the division by four is tested here; 8 bytes pass and then fail in the constructor as 2
    // elements.
    checkByteCount(bytes.size());
    return KokoroAneVoicePack(foundation::littleEndianFloats(bytes));
}

KokoroAneVoicePack KokoroAneVoicePack::fromJSON(std::string_view json) {
    const auto document = nlohmann::json::parse(json);
    if (!document.is_object()) throw KokoroAneError::invalidVoicePack("JSON voice pack is not an object");
    std::vector<float> storage;
    storage.reserve(elementCount);
    for (std::size_t row = 1; row <= kRows; ++row) {
        const auto found = document.find(std::to_string(row));
        // The order of the tests matters: the end iterator must be ruled out before it is
        // dereferenced.
        const bool valid = found != document.end() && found->is_array() && found->size() == kRowWidth &&
                           std::all_of(found->begin(), found->end(), [](const auto& v) { return v.is_number(); });
        if (!valid)
            throw KokoroAneError::invalidVoicePack("JSON voice pack row " + std::to_string(row) + " missing or not " +
                                                   std::to_string(kRowWidth) + " numbers");
        for (const auto& value : *found) storage.push_back(value.template get<float>());
    }
    return KokoroAneVoicePack(std::move(storage));
}

// The reverse of fromBinary: feeding these bytes back gives the same values.
std::vector<std::uint8_t> KokoroAneVoicePack::floatBytes() const {
    std::vector<std::uint8_t> bytes(storage_.size() * sizeof(float));
    for (std::size_t i = 0; i < storage_.size(); ++i) {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(storage_[i]);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + std::size_t(b)] = std::uint8_t(bits >> (8 * b));
    }
    return bytes;
}

KokoroAneStyle KokoroAneVoicePack::style(std::size_t phonemeCount) const {
    // A count of 1 uses row 0 and 510 uses row 509; 0 falls back to row 0 without underflowing,
    // and 600 is held at row 509.
    const std::size_t row = std::min(phonemeCount == 0 ? 0 : phonemeCount - 1, kRows - 1);
    const auto begin = storage_.begin() + std::ptrdiff_t(row * kRowWidth);
    // The second half of the row comes first in the result, then the first half, so swapping the
    // two would exchange the style parts.
    return {{begin + 128, begin + 256}, {begin, begin + 128}};
}

}  // namespace velomir
