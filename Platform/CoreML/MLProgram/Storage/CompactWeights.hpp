#pragma once
// Weights kept as the bundle stores them, at their stored size, and widened block by block as a
// product reads them.
//
// QuantizedRows: 8-bit integers (block-wise shift-scale or affine dequantization with one scale
// per row of the leading axis, or one for all, repeated): a matrix of `rows` rows of `columns`
// signed values, element (r, c) standing for scales[r] × (values[r·columns + c] − zeros[r]).
// Products read them packed in panels (QuantizedPanels.hpp) or as integers (MatrixProduct);
// anything else widens them.
//
// PalettizedRows: table indices of 1 to 8 bits, packed as stored, with one table for the whole
// weight or one per group of rows of its leading axis (scalar entries, no vectors). Products
// widen them per tile; anything else widens them once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace coreml::mlprogram {

// Products of a quantized weight this deep or deeper read its integers (panels or integer
// products); shallower ones (a depthwise kernel's few taps) widen the weight's block, which
// costs little and gives its values exactly as the weight's type holds them.
inline constexpr std::size_t kSmallestQuantizedDepth = 32;

struct QuantizedRows {
    std::shared_ptr<const void> keeper;  // holds `values` alive
    const std::int8_t* values = nullptr;
    std::size_t rows = 0, columns = 0;
    std::vector<float> scales, zeros;  // one per row, zeros whole numbers
    std::vector<std::int64_t> sums;    // of each row's values (sumRows)
    // Whether the weight is float16: each value is then rounded to half precision when widened.
    bool halfPrecision = false;
    // Whether `values` lie in a read-only mapping of a weight file (their pages can be handed back).
    bool mappedFromFile = false;

    // Fills `sums` from `values`.
    void sumRows();
    // The dequantized elements [first, first + count) of the row-major whole, into `out`.
    void widen(std::size_t first, std::size_t count, float* out) const;
    float value(std::size_t index) const {
        float result;
        widen(index, 1, &result);
        return result;
    }
};

// Element `index` of integers packed `bits` to an element, least significant bits first (an
// element continues in the next byte's low bits when the byte ends), in `size` bytes.
inline unsigned packedElement(const std::uint8_t* bytes, std::size_t size, std::size_t index, unsigned bits) {
    const std::size_t position = index * bits, byte = position / 8;
    unsigned window = bytes[byte];
    if (byte + 1 < size) window |= unsigned(bytes[byte + 1]) << 8;
    return (window >> (position % 8)) & ((1u << bits) - 1);
}

struct PalettizedRows {
    std::shared_ptr<const void> keeper;  // holds `indices` alive
    const std::uint8_t* indices = nullptr;
    std::size_t indexBytes = 0;
    unsigned bits = 8;
    std::size_t count = 0;
    std::size_t groupSize = 0;  // elements per table: count for one table, else count / tables
    std::size_t entries = 0;    // per table
    std::vector<float> tables;  // tables × entries, as the output type holds them

    // The table values of elements [first, first + count), into `out`.
    void widen(std::size_t first, std::size_t length, float* out) const;
    float value(std::size_t index) const {
        float result;
        widen(index, 1, &result);
        return result;
    }
};

}  // namespace coreml::mlprogram
