// The safetensors side of the constants loader: the header, and a voice's layer caches in it.
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

#include <limits>

namespace velomir::PocketTtsConstantsLoader {

namespace {

constexpr std::int64_t intMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t headerLengthBytes = 8;

// The layer index and whether the name is that layer's cache (else its offset), for the names
// "transformer.layers.<i>.self_attn/cache" and ".../offset"; nothing for every other name.
std::optional<std::pair<std::int64_t, bool>> layerTensor(std::string_view name) {
    constexpr std::string_view prefix = "transformer.layers.";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto layer = parseDecimalInteger(name.substr(0, dot));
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
    using Kind = SafetensorsDefect::Kind;
    try {
        return readSafetensorsHeader(bytes, NonObjectEntries::skip);
    } catch (const SafetensorsDefect& defect) {
        const std::string entry = "'" + defect.key() + "'";
        switch (defect.kind()) {
        case Kind::shortFile: throw LoadError::invalidSize(prefix + "too small", headerLengthBytes, defect.first());
        case Kind::lengthOutOfRange:
            throw LoadError::invalidSize(prefix + "header length " +
                                             std::to_string(static_cast<std::uint64_t>(defect.second()) |
                                                            (std::uint64_t{1} << 63)) +
                                             " exceeds Int.max",
                                         intMax, defect.first());
        case Kind::headerPastEnd: throw LoadError::invalidSize(prefix + "header overflow", defect.first(), defect.second());
        case Kind::headerTooLong:
            throw LoadError::invalidSize(prefix + "header longer than the format allows", kSafetensorsMaximumHeaderBytes,
                                         defect.second());
        case Kind::headerNotJson:
            try {
                std::rethrow_exception(defect.parserError());
            } catch (const std::exception& error) {
                throw LoadError::malformed(prefix + "header JSON parse failed: " + error.what());
            }
        case Kind::headerNotObject: throw LoadError::malformed(prefix + "header is not a JSON object");
        case Kind::entryNotObject:
        case Kind::entryFields:
        case Kind::unknownDtype:
        case Kind::sizeMismatch:
        case Kind::notFloating: throw LoadError::malformed(prefix + "malformed entry " + entry);
        case Kind::badShape: throw LoadError::malformed(prefix + "bad shape for " + entry);
        case Kind::badOffsets: throw LoadError::malformed(prefix + "bad offsets for " + entry);
        case Kind::negativeSpan:
            throw LoadError::invalidSize(prefix + "negative span for " + entry, defect.first(), defect.second());
        case Kind::tensorPastEnd:
            throw LoadError::invalidSize(prefix + "tensor " + entry + " overflows file", defect.first(), defect.second());
        }
        throw;
    }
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
        auto values = foundation::littleEndianFloats(tensorBytes(bytes, *cache));
        if (!foundation::allFinite(values))
            throw LoadError::malformed(prefix + layerName + " cache holds a value that is not a finite number");
        snapshot.layers.push_back({std::move(values), foundation::littleEndianInt64(tensorBytes(bytes, offset))});
    }
    return snapshot;
}

}  // namespace velomir::PocketTtsConstantsLoader
