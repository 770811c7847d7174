/*
 * Expands ranges of compactly stored weights to floats on demand, from 8-bit rows with a scale and
 * zero point each, or from packed indices into tables.
 */
#include "Platform/CoreML/MLProgram/CompactWeights.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"

#include <algorithm>
#include <span>

namespace coreml::mlprogram {

// Needs rows, columns and values set beforehand; starting from zeros, it can be repeated.
void QuantizedRows::sumRows() {
    sums.assign(rows, 0);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < columns; ++c) sums[r] += values[r * columns + c];
}

void QuantizedRows::widen(std::size_t first, std::size_t count, float* out) const {
    float* const start = out;
    while (count > 0) {
        const std::size_t row = first / columns;
        // Stops at the row's end, where the parameters change: with 4 columns, first 6 and count 5
        // give runs of 2 and 3.
        const std::size_t run = std::min(count, (row + 1) * columns - first);
        // In double, as the loader has always computed them: exact for any float scale and offset.
        const double scale = scales[row], zero = zeros[row];
        for (std::size_t i = 0; i < run; ++i) out[i] = static_cast<float>(scale * (double(values[first + i]) - zero));
        first += run, out += run, count -= run;
    }
    if (halfPrecision) accelerate::roundToHalfPrecision({start, static_cast<std::size_t>(out - start)});
}

void PalettizedRows::widen(std::size_t first, std::size_t length, float* out) const {
    for (std::size_t i = 0; i < length; ++i) {
        const std::size_t index = first + i;
        const unsigned pick = bits == 8 ? indices[index] : packedElement(indices, indexBytes, index, bits);
        // With groupSize 8 and 4 entries, index 10 and pick 3 read tables[7].
        out[i] = tables[index / groupSize * entries + pick];
    }
}

}  // namespace coreml::mlprogram
