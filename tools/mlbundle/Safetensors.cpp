/*
 * Builds safetensors files in memory: a length prefix, a JSON header, then the tensors' bytes end
 * to end. pocketVoiceFile fills the tensors, safetensorsFile lays them out and safetensorsBytes
 * joins the parts.
 */
#include "tools/mlbundle/Safetensors.hpp"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>

namespace mlbundle {

std::string safetensorsBytes(std::string_view header, std::string_view data) {
    std::string out;
    std::uint64_t length = header.size();
    // Lowest byte first: a header of 300 bytes gives 2C 01 and six zeros. The header is not
    // checked.
    for (int i = 0; i < 8; ++i, length >>= 8) out.push_back(static_cast<char>(length & 0xFF));
    out.append(header);
    out.append(data);
    return out;
}

std::string safetensorsFile(const std::vector<SafetensorsEntry>& tensors) {
    auto sorted = tensors;
    // With distinct names, the order of the list passed in does not affect the file.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::string header = R"({"__metadata__":{"format":"pt"})";
    std::string data;
    for (const auto& tensor : sorted) {
        // Offsets count from the start of the data, not of the file, and the end is exclusive;
        // they have to be taken before the bytes are appended.
        const nlohmann::json entry = {{"dtype", tensor.dtype},
                                      {"shape", tensor.shape},
                                      {"data_offsets", {data.size(), data.size() + tensor.bytes.size()}}};
        header.append(",").append(nlohmann::json(tensor.name).dump()).append(":").append(entry.dump());
        data += tensor.bytes;
    }
    header += "}";
    // Spaces are legal after JSON, and with the 8-byte prefix they make the data start at a
    // multiple of 8. A header of 61 bytes gets 3, one of 64 none.
    header.append((8 - header.size() % 8) % 8, ' ');
    return safetensorsBytes(header, data);
}

std::string littleEndianBytes(const std::vector<float>& values) {
    std::string out(values.size() * sizeof(float), '\0');
    if (!values.empty()) std::memcpy(out.data(), values.data(), out.size());  // the build machines are little-endian
    return out;
}

std::string littleEndianBytes(std::int64_t value) {
    std::string out;
    // Unsigned, so shifting brings in zeros; −1 gives eight FF bytes.
    auto bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8) out.push_back(static_cast<char>(bits & 0xFF));
    return out;
}

std::string pocketVoiceFile(const std::vector<std::int64_t>& layerOffsets, std::int64_t seqLen) {
    std::vector<SafetensorsEntry> tensors;
    const auto perLayer = static_cast<std::size_t>(2 * seqLen * 16 * 64);
    for (std::size_t layer = 0; layer < layerOffsets.size(); ++layer) {
        std::vector<float> cache(perLayer);
        // Each slot holds one value, layer + slot / 1000. i / 1024 counts rows through keys and
        // then values, and the modulo restarts the slots for the values: with seqLen 4, row 5 is
        // slot 1, or 2.001 in layer 2.
        for (std::size_t i = 0; i < perLayer; ++i)
            cache[i] = static_cast<float>(layer) + static_cast<float>((i / 1024) % static_cast<std::size_t>(seqLen)) / 1000;
        const std::string stem = "transformer.layers." + std::to_string(layer) + ".self_attn/";
        tensors.push_back({stem + "cache", "F32", {2, 1, seqLen, 16, 64}, littleEndianBytes(cache)});
        tensors.push_back({stem + "offset", "I64", {1}, littleEndianBytes(layerOffsets[layer])});
    }
    return safetensorsFile(tensors);
}

}  // namespace mlbundle
