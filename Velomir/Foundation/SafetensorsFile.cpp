/*
 * Opens a safetensors file, mapped or held in memory, and hands out its tensors as raw bytes or
 * decoded values. Both constructors point all_ at the whole file and then run checkEntries, which
 * reads the header and checks each entry's dtype and size. The readers rely on this: they slice
 * all_ by an entry's offset and count without checking again, so the entry they are given must
 * come from this file's own table.
 */
#include "Velomir/Foundation/SafetensorsFile.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace velomir {
namespace {

using Kind = SafetensorsDefect::Kind;

static_assert(std::endian::native == std::endian::little, "safetensors data are read as memory holds them");

constexpr std::array<std::pair<std::string_view, std::size_t>, 15> kElementBytes{{
    {"F64", 8}, {"F32", 4}, {"F16", 2}, {"BF16", 2}, {"F8_E4M3", 1}, {"F8_E5M2", 1},
    {"I64", 8}, {"I32", 4}, {"I16", 2}, {"I8", 1},
    {"U64", 8}, {"U32", 4}, {"U16", 2}, {"U8", 1}, {"BOOL", 1},
}};

void checkEntry(const std::string& name, const SafetensorsTensor& tensor) {
    const auto width = safetensorsElementBytes(tensor.dtype);
    if (!width) throw SafetensorsDefect(Kind::unknownDtype, name);
    const auto count = elementCount(tensor.shape);
    // -1 stands for a size that does not fit in 64 bits, and is reported as such in the defect.
    std::int64_t needed = -1;
    // On overflow the builtin still stores the wrapped product, so needed is set back to -1. An
    // F64 shape of [2^61] would otherwise wrap to 0 bytes.
    if (count && __builtin_mul_overflow(*count, static_cast<std::int64_t>(*width), &needed)) needed = -1;
    if (needed < 0 || needed != tensor.byteCount) throw SafetensorsDefect(Kind::sizeMismatch, name, tensor.byteCount, needed);
}

}  // namespace

std::optional<std::size_t> safetensorsElementBytes(std::string_view dtype) {
    for (const auto& [name, bytes] : kElementBytes)
        if (name == dtype) return bytes;
    return std::nullopt;
}

SafetensorsFile::SafetensorsFile(const std::filesystem::path& path)
    : path_(path), mapping_(foundation::MappedData::map(path)) {
    all_ = {reinterpret_cast<const std::uint8_t*>(mapping_.bytes()), mapping_.size()};
    checkEntries();
}

// owned_ is declared before all_, so it is filled before the span is taken. Moving the object
// hands over the vector's buffer without copying it, and all_ stays valid.
SafetensorsFile::SafetensorsFile(std::vector<std::uint8_t> bytes) : owned_(std::move(bytes)), all_(owned_) {
    checkEntries();
}

// Runs inside the constructors, so a defect thrown here means that no object with an unchecked
// entry exists.
void SafetensorsFile::checkEntries() {
    tensors_ = readSafetensorsHeader(all_, NonObjectEntries::reject);
    for (const auto& [name, tensor] : tensors_) checkEntry(name, tensor);
}

// Names an entry for a defect. It matches by address or by equal contents, so a caller's copy is
// found too.
std::string SafetensorsFile::nameOf(const SafetensorsTensor& tensor) const {
    for (const auto& [key, entry] : tensors_)
        if (&entry == &tensor || entry == tensor) return key;
    return {};
}

const SafetensorsTensor* SafetensorsFile::find(const std::string& name) const {
    const auto found = tensors_.find(name);
    return found == tensors_.end() ? nullptr : &found->second;
}

std::int64_t SafetensorsFile::elementCount(const SafetensorsTensor& tensor) {
    // Entries that passed checkEntry have a count that fits, so the 0 is not reached for them.
    return velomir::elementCount(tensor.shape).value_or(0);
}

// The span points into the mapping or owned_ and must not outlive this object.
std::span<const std::uint8_t> SafetensorsFile::bytes(const SafetensorsTensor& tensor) const {
    return all_.subspan(static_cast<std::size_t>(tensor.byteOffset), static_cast<std::size_t>(tensor.byteCount));
}

std::vector<float> SafetensorsFile::floats(const SafetensorsTensor& tensor) const {
    const auto data = bytes(tensor);
    std::vector<float> values(static_cast<std::size_t>(elementCount(tensor)));
    if (values.empty()) return values;
    if (tensor.dtype == "F32") {
        // checkEntry made byteCount equal to the element count times the width, so the copy fills
        // values exactly.
        std::memcpy(values.data(), data.data(), data.size());
    } else if (tensor.dtype == "F16") {
        std::vector<accelerate::Float16> halves(values.size());
        // Copied first, since a tensor's place in the file promises no alignment for 16-bit reads.
        std::memcpy(halves.data(), data.data(), data.size());
        accelerate::convertHalfToFloat(halves, values);
    } else if (tensor.dtype == "BF16") {
        // A bfloat16 is the upper half of the float of the same value.
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint16_t upper;
            std::memcpy(&upper, data.data() + 2 * i, 2);
            // For example, 0x3F00 becomes 0x3F000000, which is 0.5.
            values[i] = std::bit_cast<float>(static_cast<std::uint32_t>(upper) << 16);
        }
    } else {
        throw SafetensorsDefect(Kind::notFloating, nameOf(tensor));
    }
    return values;
}

std::vector<std::int32_t> SafetensorsFile::int32s(const SafetensorsTensor& tensor) const {
    if (tensor.dtype != "I32") throw SafetensorsDefect(Kind::notInteger, nameOf(tensor));
    const auto data = bytes(tensor);
    std::vector<std::int32_t> values(data.size() / sizeof(std::int32_t));
    if (!values.empty()) std::memcpy(values.data(), data.data(), data.size());
    return values;
}

void SafetensorsFile::release(const SafetensorsTensor& tensor) const noexcept {
    // Only a mapping has pages to give back; bytes held in owned_ stay as they are.
    if (owned_.empty()) mapping_.releasePages(static_cast<std::size_t>(tensor.byteOffset), static_cast<std::size_t>(tensor.byteCount));
}

}  // namespace velomir
