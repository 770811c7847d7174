/*
 * Maps a file, reads its header once at construction, and copies single tensors out on request.
 * The header gives each tensor's type, shape and byte range; a request checks these against each
 * other before the mapped bytes are touched. The copied pages are then released and the values
 * tested for being finite.
 */
#include "Velomir/Foundation/MappedSafetensors.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Foundation/LittleEndian.hpp"

#include <cstring>
#include <span>

namespace velomir {
namespace {

constexpr std::int64_t kLengthFieldBytes = 8;

std::span<const std::uint8_t> asBytes(const foundation::MappedData& data) {
    return {reinterpret_cast<const std::uint8_t*>(data.bytes()), data.size()};
}

// The header length field is checked against the bound before the header is parsed.
std::map<std::string, SafetensorsTensor> checkedHeader(std::span<const std::uint8_t> bytes) {
    // A file too short for the length field goes straight on to the header reader, as there is no
    // length to test.
    if (bytes.size() >= std::size_t(kLengthFieldBytes)) {
        const auto length = foundation::littleEndian<std::uint64_t>(bytes.data());
        // The length is compared unsigned, so a huge value cannot pass as a negative one. Clearing
        // the top bit below keeps the reported number non-negative once it becomes a signed
        // integer.
        if (length > std::uint64_t(MappedSafetensors::maximumHeaderBytes))
            throw SafetensorsDefect(SafetensorsDefect::Kind::headerPastEnd, {}, std::int64_t(bytes.size()),
                                    std::int64_t(length & ~(std::uint64_t{1} << 63)));
    }
    return readSafetensorsHeader(bytes, NonObjectEntries::reject);
}

// Bytes per element; 0 marks a type that cannot be read as floats.
std::size_t widthOf(const std::string& dtype) {
    if (dtype == "F32") return 4;
    if (dtype == "F16") return 2;
    return 0;
}

}  // namespace

SafetensorsTensorError::SafetensorsTensorError(const std::string& file, std::string tensor, const std::string& problem)
    : std::runtime_error(file + ": tensor '" + tensor + "' " + problem), tensor_(std::move(tensor)) {}

// The header is parsed from the mapping, so data_ must stay declared before entries_: members are
// initialized in the order of their declaration.
MappedSafetensors::MappedSafetensors(const std::filesystem::path& file)
    : file_(file), data_(foundation::MappedData::map(file)), entries_(checkedHeader(asBytes(data_))) {}

const SafetensorsTensor& MappedSafetensors::entry(const std::string& name) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) throw SafetensorsTensorError(file_.filename().string(), name, "is missing");
    return found->second;
}

std::vector<float> MappedSafetensors::floats(const std::string& name) const {
    const SafetensorsTensor& tensor = entry(name);
    const std::string file = file_.filename().string();
    const std::size_t width = widthOf(tensor.dtype);
    if (!width) throw SafetensorsTensorError(file, name, "has the type " + tensor.dtype + ", not F32 or F16");
    const auto count = elementCount(tensor.shape);
    std::int64_t expected = 0;
    // A shape of [2, 3] in F16 must take exactly 6 × 2 = 12 bytes. A shape without a valid element
    // count, or a product too big for 64 bits, is refused in the same way, so the copy below fits
    // its vector.
    if (!count || __builtin_mul_overflow(*count, std::int64_t(width), &expected) || expected != tensor.byteCount)
        throw SafetensorsTensorError(file, name, "holds " + std::to_string(tensor.byteCount) +
                                                     " bytes, not the bytes of its shape and type");
    const std::uint8_t* bytes = asBytes(data_).data() + tensor.byteOffset;
    std::vector<float> values(static_cast<std::size_t>(*count));
    if (width == 4) {
        if (!values.empty()) std::memcpy(values.data(), bytes, std::size_t(tensor.byteCount));
    } else {
        // The bytes are copied into a typed vector first, because a tensor may start at an offset
        // that is not aligned for half floats.
        std::vector<accelerate::Float16> halves(values.size());
        if (!halves.empty()) std::memcpy(halves.data(), bytes, std::size_t(tensor.byteCount));
        accelerate::convertHalfToFloat(halves, values);
    }
    // From here on only the copy is used. Releasing before the finite check means the pages are
    // given back even when that check throws.
    data_.releasePages(std::size_t(tensor.byteOffset), std::size_t(tensor.byteCount));
    if (!foundation::allFinite(values)) throw SafetensorsTensorError(file, name, "holds a value that is not a finite number");
    return values;
}

}  // namespace velomir
