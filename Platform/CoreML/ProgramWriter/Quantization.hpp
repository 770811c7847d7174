#pragma once
// The arithmetic of compressed weights, apart from how a program writes them: int8 symmetric
// quantization per channel and palettization to a table of 2^bits entries.
#include "Platform/CoreML/ProgramWriter/ElementTypes.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace coreml::programwriter {

struct AffineQuantization {
    std::vector<double> scales;          // one per channel, rounded to the output type
    std::vector<std::int8_t> quantized;  // row-major like the input
};
// Channel c along `axis` (already within 0 .. rank - 1) gets scale = max|v| / 127 (rounded to
// `outType`) and q = round(v / scale) clamped to -127 .. 127; a channel of zeros gets scale 0.
// `values` fill `shape` and are finite (std::invalid_argument otherwise).
AffineQuantization quantizeSymmetric(const Shape& shape, std::span<const float> values, std::size_t axis,
                                     DType outType);

struct Palette {
    std::vector<double> table;             // 2^bits entries, ascending, rounded to the output type
    std::vector<std::uint32_t> indices;    // per value, the nearest entry's
};
// The distinct values (rounded to `outType`) when at most 2^bits, the last one repeated to fill
// the table; else 2^bits evenly spaced levels from the smallest value to the largest.
Palette palettize(std::span<const float> values, unsigned bits, DType outType);

}  // namespace coreml::programwriter
