#pragma once
// Writes safetensors files as the safetensors library does: an 8-byte little-endian header
// length, a JSON header ("__metadata__" first, then the tensors in name order, padded with blanks
// to a multiple of 8 bytes), then the tensors' bytes back to back.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mlbundle {

struct SafetensorsEntry {
    std::string name;
    std::string dtype;  // "F32", "I64", ...
    std::vector<std::int64_t> shape;
    std::string bytes;  // the tensor's data, little-endian
};

// A file's bytes from its header text and data area, as they are given (for damaged files).
std::string safetensorsBytes(std::string_view header, std::string_view data);
std::string safetensorsFile(const std::vector<SafetensorsEntry>& tensors);

std::string littleEndianBytes(const std::vector<float>& values);
std::string littleEndianBytes(std::int64_t value);

// A Pocket voice file: per layer "transformer.layers.<i>.self_attn/cache" (F32 [2, 1, seqLen, 16,
// 64], every value the layer number + position / 1000) and ".../offset" (I64 [1]).
std::string pocketVoiceFile(const std::vector<std::int64_t>& layerOffsets, std::int64_t seqLen);

}  // namespace mlbundle
