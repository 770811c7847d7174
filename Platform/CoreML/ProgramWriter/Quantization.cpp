/*
 * Both routines turn float weights into small codes plus the numbers that decode them. Those
 * numbers are rounded to the output type before any code is chosen, so the codes fit the scale or
 * table as it will be stored. quantizeSymmetric walks the values twice, for each channel's largest
 * magnitude and then for the codes, while palettize builds an ascending table and then searches it
 * for each value.
 */
#include "Platform/CoreML/ProgramWriter/Quantization.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace coreml::programwriter {

AffineQuantization quantizeSymmetric(const Shape& shape, std::span<const float> values, std::size_t axis,
                                     DType outType) {
    if (axis >= shape.size()) throw std::invalid_argument("the quantization axis is outside the shape");
    if (values.size() != countOf(shape)) throw std::invalid_argument("the quantized values do not fill the shape");
    const auto channels = static_cast<std::size_t>(shape[axis]);
    std::size_t inner = 1;
    for (std::size_t k = axis + 1; k < shape.size(); ++k) inner *= static_cast<std::size_t>(shape[k]);
    // Shape [2, 3, 4] with axis 1 has 3 channels, inner 4, block 12 and outer 24 / 12 = 2. A zero
    // size in the block would divide by zero, hence the test below.
    const std::size_t block = channels * inner;
    const std::size_t outer = block == 0 ? 0 : values.size() / block;
    // Element (o, c, i) of the [outer, channels, inner] view, row-major.
    auto forEach = [&](auto&& visit) {
        std::size_t at = 0;
        for (std::size_t o = 0; o < outer; ++o)
            for (std::size_t c = 0; c < channels; ++c)
                for (std::size_t i = 0; i < inner; ++i, ++at) visit(c, at);
    };

    AffineQuantization result;
    result.scales.assign(channels, 0.0);
    forEach([&](std::size_t c, std::size_t at) {
        // std::max would keep the old maximum when it meets a NaN, so the bad value would
        // otherwise pass this loop unnoticed.
        if (!std::isfinite(values[at])) throw std::invalid_argument("a quantized value is not a finite number");
        result.scales[c] = std::max(result.scales[c], std::fabs(double(values[at])));
    });
    // A channel whose largest magnitude is 254 gets scale 2, and its value -5 becomes -2.5, which
    // std::round takes away from zero to -3.
    for (auto& scale : result.scales) scale = roundedTo(outType, scale / 127);
    result.quantized.resize(values.size());
    forEach([&](std::size_t c, std::size_t at) {
        const double scale = result.scales[c];
        // A scale rounded downwards can push the largest value's ratio past 127, so the clamp must
        // come before the narrowing cast. The zero test avoids 0 / 0.
        result.quantized[at] =
            static_cast<std::int8_t>(scale == 0 ? 0 : std::clamp(std::round(values[at] / scale), -127.0, 127.0));
    });
    return result;
}

Palette palettize(std::span<const float> values, unsigned bits, DType outType) {
    if (values.empty()) throw std::invalid_argument("there is nothing to palettize");
    const std::size_t entries = std::size_t(1) << bits;
    std::vector<double> rounded;
    rounded.reserve(values.size());
    for (float value : values) rounded.push_back(roundedTo(outType, value));

    Palette result;
    std::vector<double> distinct = rounded;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() <= entries) {
        result.table = distinct;
        // With 2 bits, the values 1, 5, 5 give the table 1, 5, 5, 5. The search finds the first of
        // equal entries, so 5 gets index 1 and the filler is not referenced.
        result.table.resize(entries, distinct.back());
    } else {
        const double lowest = distinct.front(), highest = distinct.back();
        for (std::size_t k = 0; k < entries; ++k)
            result.table.push_back(roundedTo(outType, lowest + (highest - lowest) * double(k) / double(entries - 1)));
    }
    result.indices.reserve(values.size());
    for (double value : rounded) {
        const auto above = std::lower_bound(result.table.begin(), result.table.end(), value);
        // The nearest entry is one of the two neighbours of the insertion point, and a tie goes to
        // the lower: between levels 2 and 4, the value 3 takes 2. At either end of the table there
        // is just one neighbour to take.
        auto nearest = above == result.table.end() ? above - 1 : above;
        if (above != result.table.begin() && (above == result.table.end() || value - *(above - 1) <= *above - value))
            nearest = above - 1;
        result.indices.push_back(static_cast<std::uint32_t>(nearest - result.table.begin()));
    }
    return result;
}

}  // namespace coreml::programwriter
