#pragma once
// Weights kept as 8-bit integers, as a bundle stores them (block-wise shift-scale or affine
// dequantization with one scale per row of the leading axis, or one for all, repeated): a matrix of `rows`
// rows of `columns` signed values, element (r, c) standing for scales[r] × (values[r·columns + c]
// − zeros[r]). Products read them as integers (MatrixProduct); anything else widens them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace coreml::mlprogram {

struct QuantizedRows {
    std::shared_ptr<const void> keeper;  // holds `values` alive
    const std::int8_t* values = nullptr;
    std::size_t rows = 0, columns = 0;
    std::vector<float> scales, zeros;  // one per row, zeros whole numbers
    std::vector<std::int64_t> sums;    // of each row's values (sumRows)
    // Whether the weight is float16: each value is then rounded to half precision when widened.
    bool halfPrecision = false;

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

}  // namespace coreml::mlprogram
