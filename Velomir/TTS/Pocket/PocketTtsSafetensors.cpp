// The safetensors side of the constants loader: a voice's layer caches, read through the
// package's safetensors reader.
#include "Platform/Foundation/LittleEndian.hpp"
#include "Velomir/Foundation/DecimalIdentifier.hpp"
#include "Velomir/Foundation/NumbersInText.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

#include <limits>

namespace velomir::PocketTtsConstantsLoader {

namespace {

// The layer index and whether the name is that layer's cache (else its offset), for the names
// "transformer.layers.<i>.self_attn/cache" and ".../offset"; nothing for every other name.
std::optional<std::pair<std::int64_t, bool>> layerTensor(std::string_view name) {
    // Peels the name from the left: prefix, digits up to the next dot, then the rest compared
    // whole. "transformer.layers.3.self_attn/cache" leaves "3" and ".self_attn/cache", giving {3,
    // true}.
    constexpr std::string_view prefix = "transformer.layers.";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto layer = parseDecimalInteger(name.substr(0, dot));
    const std::string_view rest = name.substr(dot);
    // An index that does not parse makes the tensor a foreign one, skipped without an error.
    if (!layer) return std::nullopt;
    if (rest == ".self_attn/cache") return std::pair{*layer, true};
    if (rest == ".self_attn/offset") return std::pair{*layer, false};
    return std::nullopt;
}

// The size test comes first, so the indexing after it stays in range. Only the third dimension may
// vary: {2, 1, 125, 16, 64} passes, and so does a length of 0.
bool isCacheShape(const std::vector<std::int64_t>& shape) {
    return shape.size() == 5 && shape[0] == 2 && shape[1] == 1 && shape[2] >= 0 && shape[3] == 16 && shape[4] == 64;
}

// The file over `bytes`, its defects in the pack's words.
SafetensorsFile opened(std::span<const std::uint8_t> bytes, const std::string& prefix) {
    // The reader gets its own copy of the bytes, so the caller's span need only last for the call.
    // Only SafetensorsDefect is translated; other exceptions pass through as they are.
    try {
        return SafetensorsFile(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } catch (const SafetensorsDefect& defect) {
        throw LoadError::malformed(prefix + defect.what());
    }
}

}  // namespace

// Sorts the tensors into caches and offsets by layer, proves that both cover layers 0 to n-1, and
// only then decodes. The index checks come first because the decoding loop relies on them.
PocketTtsVoiceCacheSnapshot voiceCacheSnapshot(std::span<const std::uint8_t> bytes, const std::string& name) {
    const std::string prefix = name + ".safetensors: ";
    const SafetensorsFile file = opened(bytes, prefix);
    const auto& tensors = file.tensors();
    // Keyed by number, so layer 10 follows layer 9, where sorting by name would put it before
    // layer 2. The pointers refer into `tensors`, which lasts until the return.
    std::map<std::int64_t, const SafetensorsTensor*> caches, offsets;
    for (const auto& [tensorName, tensor] : tensors)
        if (const auto layer = layerTensor(tensorName)) (layer->second ? caches : offsets)[layer->first] = &tensor;
    // Past this check `caches.begin()` can be dereferenced.
    if (caches.empty())
        throw LoadError::invalidSize(prefix + "no transformer.layers.*.self_attn/cache entries", 1, 0);
    // Both lists come out ascending and without repeats, so comparing them compares the sets of
    // layers. Caches 0, 1 with offsets 0 alone are refused.
    std::vector<std::int64_t> cacheIndices, offsetIndices;
    for (const auto& entry : caches) cacheIndices.push_back(entry.first);
    for (const auto& entry : offsets) offsetIndices.push_back(entry.first);
    if (cacheIndices != offsetIndices)
        throw LoadError::malformed(prefix + "cache/offset layer indices differ (caches: " + bracketedList(cacheIndices) +
                                   ", offsets: " + bracketedList(offsetIndices) + ")");
    // With ascending, distinct indices the k-th must be k. For 0, 1, 3 the loop stops at k = 2 and
    // reports a gap at 2, with 2 and 3 as the numbers.
    for (std::size_t k = 0; k < cacheIndices.size(); ++k)
        if (cacheIndices[k] != static_cast<std::int64_t>(k))
            throw LoadError::invalidSize(prefix + "layer indices not contiguous (gap at " + std::to_string(k) + ")",
                                         static_cast<std::int64_t>(k), cacheIndices[k]);

    // Layer 0 sets the shape the other layers must match, and its third dimension becomes the
    // snapshot's length.
    const auto& firstShape = caches.begin()->second->shape;
    if (!isCacheShape(firstShape)) throw LoadError::malformed(prefix + "unexpected cache shape " + bracketedList(firstShape));
    PocketTtsVoiceCacheSnapshot snapshot{{}, firstShape[2]};
    // Runs in ascending order over gapless indices, so the position in `snapshot.layers` is the
    // layer index.
    for (const auto& [layer, cache] : caches) {
        const std::string layerName = "layer " + std::to_string(layer);
        if (cache->shape != firstShape)
            throw LoadError::malformed(prefix + "cache shape mismatch at layer " + std::to_string(layer) + " (" +
                                       bracketedList(cache->shape) + " vs " + bracketedList(firstShape) + ")");
        // Must precede the decoding below, which reads the bytes as 32-bit floats whatever the
        // dtype says.
        if (cache->dtype != "F32")
            throw LoadError::malformed(prefix + layerName + " cache dtype " + cache->dtype + " (want F32)");
        // `at` finds its entry, since the cache and offset indices were found equal above.
        const SafetensorsTensor& offset = *offsets.at(layer);
        if (offset.dtype != "I64" || offset.shape != std::vector<std::int64_t>{1})
            throw LoadError::malformed(prefix + layerName + " offset shape/dtype unexpected (" + bracketedList(offset.shape) +
                                       ", " + offset.dtype + ")");
        // The reader checked that each holds the bytes its shape and dtype need.
        auto values = foundation::littleEndianFloats(file.bytes(*cache));
        // One NaN or infinity in a layer refuses the voice here, before it can reach a model's
        // cache.
        if (!foundation::allFinite(values))
            throw LoadError::malformed(prefix + layerName + " cache holds a value that is not a finite number");
        snapshot.layers.push_back({std::move(values), foundation::littleEndianInt64(file.bytes(offset))});
    }
    return snapshot;
}

}  // namespace velomir::PocketTtsConstantsLoader
