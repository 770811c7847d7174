/*
 * Parses the safetensors header once, at construction, into a map of tensor entries, and serves
 * later reads by looking a name up in that map and viewing its bytes inside the same buffer. The
 * float and integer readers share that path and copy the bytes out into new vectors. Tables are
 * built on the float reader, with the shape worked out first and compared with the values read.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxSafetensorsFile.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

#include <cstring>

namespace velomir {

namespace {

// Runs the shared header reader and turns the kind of defect it reports into this engine's
// wording. Problems with one entry carry that entry's key; problems with the header as a whole
// carry only the file name.
std::map<std::string, SafetensorsTensor> checkedEntries(std::span<const std::uint8_t> bytes, const std::string& file) {
    using Kind = SafetensorsDefect::Kind;
    try {
        return readSafetensorsHeader(bytes, NonObjectEntries::reject);
    } catch (const SafetensorsDefect& defect) {
        switch (defect.kind()) {
            case Kind::shortFile:
                throw ChatterboxError::malformedAsset(file + ": truncated header");
            case Kind::lengthOutOfRange:
            case Kind::headerPastEnd:
            case Kind::headerTooLong:
            case Kind::headerNotObject:
                throw ChatterboxError::malformedAsset(file + ": bad JSON header");
            case Kind::headerNotJson:
                // The parser's exception travels inside the defect. Rethrowing it from there, not
                // with a bare throw, lets callers catch the parser's own type.
                std::rethrow_exception(defect.parserError());
            case Kind::entryNotObject:
            case Kind::entryFields:
            case Kind::badShape:
            case Kind::badOffsets:
            case Kind::negativeSpan:
            case Kind::tensorPastEnd:
            case Kind::unknownDtype:
            case Kind::sizeMismatch:
            case Kind::notFloating:
                throw ChatterboxError::malformedAsset(file + ": entry " + defect.key());
        }
        // Reached only for a kind that no case above lists; the defect then goes on to the caller
        // as it is.
        throw;
    }
}

std::string tensorText(const std::string& name) { return "tensor '" + name + "'"; }

}  // namespace

ChatterboxSafetensorsFile::ChatterboxSafetensorsFile(const std::filesystem::path& url)
    : ChatterboxSafetensorsFile(foundation::readFileBytes(url, maximumFileBytes), url.filename().string()) {}

// Members are initialised in declaration order, so data_ must stay declared before entries_: the
// header is parsed from data_, as the parameter has been moved from by then.
ChatterboxSafetensorsFile::ChatterboxSafetensorsFile(std::vector<std::uint8_t> data, const std::string& fileName)
    : data_(std::move(data)), entries_(checkedEntries(data_, fileName)) {}

const SafetensorsTensor& ChatterboxSafetensorsFile::entry(const std::string& name) const {
    const auto found = entries_.find(name);
    if (found == entries_.end()) throw ChatterboxError::malformedAsset("missing tensor '" + name + "'");
    return found->second;
}

// The view points into data_ and must not outlive this object. subspan does not check its range,
// so this relies on the header check having refused tensors that run past the end.
std::span<const std::uint8_t> ChatterboxSafetensorsFile::bytesOf(const SafetensorsTensor& tensor) const {
    return std::span<const std::uint8_t>(data_).subspan(static_cast<std::size_t>(tensor.byteOffset),
                                                        static_cast<std::size_t>(tensor.byteCount));
}

std::vector<float> ChatterboxSafetensorsFile::floats(const std::string& name) const {
    const auto& tensor = entry(name);
    // Every dtype but F32 is measured as 2 bytes wide here, so BF16 with 3 bytes fails on
    // alignment before its dtype is refused.
    const std::size_t width = tensor.dtype == "F32" ? 4 : 2;
    const auto bytes = bytesOf(tensor);
    if (bytes.size() % width != 0)
        throw ChatterboxError::malformedAsset(tensorText(name) + ": " + std::to_string(bytes.size()) + " bytes not " +
                                              std::to_string(width) + "-aligned");
    std::vector<float> values(bytes.size() / width);
    if (tensor.dtype == "F32") {
        // Copied, not cast, because a tensor may start at an address that is not aligned for
        // float. The empty case is skipped since data() may then be null, which memcpy does not
        // allow.
        if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    } else if (tensor.dtype == "F16") {
        std::vector<accelerate::Float16> halves(values.size());
        if (!halves.empty()) std::memcpy(halves.data(), bytes.data(), bytes.size());
        accelerate::convertHalfToFloat(halves, values);
    } else {
        throw ChatterboxError::malformedAsset(tensorText(name) + ": unsupported dtype " + tensor.dtype);
    }
    // Checked after widening, so one test covers both dtypes.
    if (!foundation::allFinite(values))
        throw ChatterboxError::malformedAsset(tensorText(name) + ": a value is not a finite number");
    return values;
}

std::vector<std::int32_t> ChatterboxSafetensorsFile::int32s(const std::string& name) const {
    const auto& tensor = entry(name);
    if (tensor.dtype != "I32")
        throw ChatterboxError::malformedAsset(tensorText(name) + ": expected I32, got " + tensor.dtype);
    const auto bytes = bytesOf(tensor);
    if (bytes.size() % 4 != 0)
        throw ChatterboxError::malformedAsset(tensorText(name) + ": " + std::to_string(bytes.size()) +
                                              " bytes not 4-aligned");
    std::vector<std::int32_t> values(bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

ChatterboxTable ChatterboxSafetensorsFile::table(const std::string& name) const {
    const auto& shape = entry(name).shape;
    // [1, 2, 3] becomes 2 rows of 3. A scalar or a shape of ones only leaves nothing, which gives
    // 1 row of 1.
    std::size_t first = 0;
    while (first < shape.size() && shape[first] == 1) ++first;
    const std::span<const std::int64_t> kept = std::span(shape).subspan(first);
    const std::int64_t cols = kept.empty() ? 1 : kept.back();
    const auto rows = elementCount(kept.empty() ? kept : kept.first(kept.size() - 1));
    std::int64_t total = 0;
    // Two dimensions of 2^32 multiply to 2^64, past the 64-bit range, so the product is checked
    // before it is compared with anything.
    if (!rows || __builtin_mul_overflow(*rows, cols, &total))
        throw ChatterboxError::malformedAsset(tensorText(name) + ": shape overflow");
    auto values = floats(name);
    if (static_cast<std::int64_t>(values.size()) != total)
        throw ChatterboxError::malformedAsset(tensorText(name) + " shape/data mismatch");
    return {*rows, cols, std::move(values)};
}

}  // namespace velomir
