// The safetensors side of the constants loader: the header, and a voice's layer caches in it.
#include "Velomir/TTS/Pocket/LittleEndianValues.hpp"
#include "Velomir/TTS/Pocket/NumbersInText.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace velomir::PocketTtsConstantsLoader {

namespace {

using Json = nlohmann::json;
constexpr std::int64_t intMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t headerLengthBytes = 8;

// A JSON number that is a whole value within the signed 64-bit range.
std::optional<std::int64_t> integerValue(const Json& value) {
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(intMax)) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // 2^63 is the first double past the range.
        if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0) || number != static_cast<double>(static_cast<std::int64_t>(number)))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

SafetensorsTensor tensorEntry(const std::string& key, const Json& value, const std::string& prefix,
                              std::int64_t dataStart, std::int64_t byteCount) {
    const auto dtype = value.find("dtype");
    const auto shape = value.find("shape");
    const auto offsets = value.find("data_offsets");
    if (value.empty() || dtype == value.end() || !dtype->is_string() || shape == value.end() ||
        !shape->is_array() || offsets == value.end() || !offsets->is_array() || offsets->size() != 2)
        throw LoadError::malformed(prefix + "malformed entry '" + key + "'");
    SafetensorsTensor tensor{dtype->get<std::string>(), {}, 0, 0};
    for (const auto& dimension : *shape) {
        const auto number = integerValue(dimension);
        if (!number) throw LoadError::malformed(prefix + "bad shape for '" + key + "'");
        tensor.shape.push_back(*number);
    }
    const auto begin = integerValue((*offsets)[0]);
    const auto end = integerValue((*offsets)[1]);
    // A negative begin would reach before the data area.
    if (!begin || !end || *begin < 0) throw LoadError::malformed(prefix + "bad offsets for '" + key + "'");
    if (*end < *begin) throw LoadError::invalidSize(prefix + "negative span for '" + key + "'", *begin, *end);
    std::int64_t tensorEnd = 0;
    // An end past the integer range is reported at the range's end.
    if (__builtin_add_overflow(dataStart, *end, &tensorEnd)) tensorEnd = intMax;
    if (tensorEnd > byteCount)
        throw LoadError::invalidSize(prefix + "tensor '" + key + "' overflows file", byteCount, tensorEnd);
    tensor.byteOffset = dataStart + *begin;
    tensor.byteCount = *end - *begin;
    return tensor;
}

// The layer index and whether the name is that layer's cache (else its offset), for the names
// "transformer.layers.<i>.self_attn/cache" and ".../offset"; nothing for every other name.
std::optional<std::pair<std::int64_t, bool>> layerTensor(std::string_view name) {
    constexpr std::string_view prefix = "transformer.layers.";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto layer = decimalInteger(name.substr(0, dot));
    const std::string_view rest = name.substr(dot);
    if (!layer) return std::nullopt;
    if (rest == ".self_attn/cache") return std::pair{*layer, true};
    if (rest == ".self_attn/offset") return std::pair{*layer, false};
    return std::nullopt;
}

bool isCacheShape(const std::vector<std::int64_t>& shape) {
    return shape.size() == 5 && shape[0] == 2 && shape[1] == 1 && shape[2] >= 0 && shape[3] == 16 && shape[4] == 64;
}

std::span<const std::uint8_t> tensorBytes(std::span<const std::uint8_t> bytes, const SafetensorsTensor& tensor) {
    return bytes.subspan(static_cast<std::size_t>(tensor.byteOffset), static_cast<std::size_t>(tensor.byteCount));
}

}  // namespace

std::map<std::string, SafetensorsTensor> parseSafetensors(std::span<const std::uint8_t> bytes,
                                                          const std::string& name) {
    const std::string prefix = name + ".safetensors: ";
    const auto byteCount = static_cast<std::int64_t>(bytes.size());
    if (byteCount < headerLengthBytes) throw LoadError::invalidSize(prefix + "too small", headerLengthBytes, byteCount);
    std::uint64_t headerLength = 0;
    for (int i = 7; i >= 0; --i) headerLength = (headerLength << 8) | bytes[static_cast<std::size_t>(i)];
    if (headerLength > static_cast<std::uint64_t>(intMax))
        throw LoadError::invalidSize(prefix + "header length " + std::to_string(headerLength) + " exceeds Int.max",
                                     intMax, byteCount);
    const auto length = static_cast<std::int64_t>(headerLength);
    if (byteCount - headerLengthBytes < length)
        throw LoadError::invalidSize(prefix + "header overflow", byteCount, length);

    Json header;
    try {
        header = Json::parse(bytes.begin() + headerLengthBytes, bytes.begin() + headerLengthBytes + length);
    } catch (const Json::exception& error) {
        throw LoadError::malformed(prefix + "header JSON parse failed: " + error.what());
    }
    if (!header.is_object()) throw LoadError::malformed(prefix + "header is not a JSON object");
    std::map<std::string, SafetensorsTensor> tensors;
    const std::int64_t dataStart = headerLengthBytes + length;
    for (const auto& [key, value] : header.items()) {
        if (key == "__metadata__" || !value.is_object()) continue;
        tensors[key] = tensorEntry(key, value, prefix, dataStart, byteCount);
    }
    return tensors;
}

PocketTtsVoiceCacheSnapshot voiceCacheSnapshot(std::span<const std::uint8_t> bytes, const std::string& name) {
    const std::string prefix = name + ".safetensors: ";
    const auto tensors = parseSafetensors(bytes, name);
    std::map<std::int64_t, const SafetensorsTensor*> caches, offsets;
    for (const auto& [tensorName, tensor] : tensors)
        if (const auto layer = layerTensor(tensorName)) (layer->second ? caches : offsets)[layer->first] = &tensor;
    if (caches.empty())
        throw LoadError::invalidSize(prefix + "no transformer.layers.*.self_attn/cache entries", 1, 0);
    std::vector<std::int64_t> cacheIndices, offsetIndices;
    for (const auto& entry : caches) cacheIndices.push_back(entry.first);
    for (const auto& entry : offsets) offsetIndices.push_back(entry.first);
    if (cacheIndices != offsetIndices)
        throw LoadError::malformed(prefix + "cache/offset layer indices differ (caches: " + bracketedList(cacheIndices) +
                                   ", offsets: " + bracketedList(offsetIndices) + ")");
    for (std::size_t k = 0; k < cacheIndices.size(); ++k)
        if (cacheIndices[k] != static_cast<std::int64_t>(k))
            throw LoadError::invalidSize(prefix + "layer indices not contiguous (gap at " + std::to_string(k) + ")",
                                         static_cast<std::int64_t>(k), cacheIndices[k]);

    const auto& firstShape = caches.begin()->second->shape;
    if (!isCacheShape(firstShape)) throw LoadError::malformed(prefix + "unexpected cache shape " + bracketedList(firstShape));
    PocketTtsVoiceCacheSnapshot snapshot{{}, firstShape[2]};
    for (const auto& [layer, cache] : caches) {
        const std::string layerName = "layer " + std::to_string(layer);
        if (cache->shape != firstShape)
            throw LoadError::malformed(prefix + "cache shape mismatch at layer " + std::to_string(layer) + " (" +
                                       bracketedList(cache->shape) + " vs " + bracketedList(firstShape) + ")");
        if (cache->dtype != "F32")
            throw LoadError::malformed(prefix + layerName + " cache dtype " + cache->dtype + " (want F32)");
        std::int64_t expectedBytes = 0;
        if (__builtin_mul_overflow(firstShape[2], std::int64_t{2 * 16 * 64 * 4}, &expectedBytes))
            expectedBytes = intMax;
        if (cache->byteCount != expectedBytes)
            throw LoadError::invalidSize(prefix + layerName + " cache holds " + std::to_string(cache->byteCount) +
                                             " bytes for its shape",
                                         expectedBytes, cache->byteCount);
        const SafetensorsTensor& offset = *offsets.at(layer);
        if (offset.dtype != "I64" || offset.shape != std::vector<std::int64_t>{1})
            throw LoadError::malformed(prefix + layerName + " offset shape/dtype unexpected (" + bracketedList(offset.shape) +
                                       ", " + offset.dtype + ")");
        if (offset.byteCount < 8)
            throw LoadError::malformed(prefix + layerName + " offset holds " + std::to_string(offset.byteCount) +
                                       " bytes (want 8)");
        snapshot.layers.push_back({littleEndianFloats(tensorBytes(bytes, *cache)),
                                   littleEndianInt64(tensorBytes(bytes, offset))});
    }
    return snapshot;
}

}  // namespace velomir::PocketTtsConstantsLoader
