#pragma once
// The arithmetic of compressed weights, apart from how a program writes them: int8 symmetric
// quantization per channel and palettization to a table of 2^bits entries.
#include "tools/mlbundle/DataType.hpp"

#include <cstdint>
#include <vector>

namespace mlbundle {

struct AffineQuantization {
    std::vector<double> scales;     // one per channel, rounded to the output type
    std::vector<double> quantized;  // int8 values, row-major like the input
};
// Channel c along `axis` (already within 0 .. rank - 1) gets scale = max|v| / 127 (rounded to
// `outType`) and q = round(v / scale) clamped to -127 .. 127; a channel of zeros gets scale 0.
AffineQuantization quantizeSymmetric(const Shape& shape, const std::vector<float>& values, std::size_t axis,
                                     DataType outType);

struct Palette {
    std::vector<double> table;             // 2^bits entries, ascending, rounded to the output type
    std::vector<std::uint32_t> indices;    // per value, the nearest entry's
};
// The distinct values (rounded to `outType`) when at most 2^bits, the last one repeated to fill
// the table; else 2^bits evenly spaced levels from the smallest value to the largest.
Palette palettize(const std::vector<float>& values, unsigned bits, DataType outType);

}  // namespace mlbundle
