/*
 * Turns float weights into small integers plus what is needed to restore them: a scale per
 * channel, or a shared table of levels. Both functions round scales or levels to the output type
 * first and only then choose the integers, so these fit the numbers actually stored.
 */
#include "tools/mlbundle/Quantization.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace mlbundle {

AffineQuantization quantizeSymmetric(const Shape& shape, const std::vector<float>& values, std::size_t axis,
                                     DataType outType) {
    if (axis >= shape.size()) throw std::invalid_argument("the quantization axis is outside the shape");
    const auto channels = static_cast<std::size_t>(shape[axis]);
    std::size_t inner = 1;
    for (std::size_t k = axis + 1; k < shape.size(); ++k) inner *= static_cast<std::size_t>(shape[k]);
    // Row-major index to channel. In shape [2, 3], value 4 is in channel 4 / 3 % 2 = 1 along axis
    // 0, and in channel 4 / 1 % 3 = 1 along axis 1.
    auto channelOf = [&](std::size_t i) { return i / inner % channels; };

    AffineQuantization result;
    result.scales.assign(channels, 0.0);
    for (std::size_t i = 0; i < values.size(); ++i)
        result.scales[channelOf(i)] = std::max(result.scales[channelOf(i)], std::fabs(double(values[i])));
    // A largest magnitude of 2.54 gives scale 0.02, and 1.0 becomes 50. Rounding may make the
    // scale slightly smaller, which would push the largest value past 127, hence the clamp below.
    for (auto& scale : result.scales) scale = roundedTo(outType, scale / 127);
    result.quantized.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double scale = result.scales[channelOf(i)];
        result.quantized.push_back(scale == 0 ? 0 : std::clamp(std::round(values[i] / scale), -127.0, 127.0));
    }
    return result;
}

Palette palettize(const std::vector<float>& values, unsigned bits, DataType outType) {
    if (values.empty()) throw std::invalid_argument("there is nothing to palettize");
    // bits has to be at least 1, since the even levels divide by entries − 1.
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
        // The padding keeps the table ascending, and lower_bound finds the first of equal entries,
        // so no index points into it.
        result.table.resize(entries, distinct.back());
    } else {
        const double lowest = distinct.front(), highest = distinct.back();
        for (std::size_t k = 0; k < entries; ++k)
            result.table.push_back(roundedTo(outType, lowest + (highest - lowest) * double(k) / double(entries - 1)));
    }
    result.indices.reserve(values.size());
    for (double value : rounded) {
        // The nearest entry is either the first one not below the value or the one before it; a
        // tie takes the lower. With levels 0, 3, 6, 9 the value 4 finds 6, but 3 is closer, so the
        // index is 1.
        const auto above = std::lower_bound(result.table.begin(), result.table.end(), value);
        auto nearest = above == result.table.end() ? above - 1 : above;
        if (above != result.table.begin() && (above == result.table.end() || value - *(above - 1) <= *above - value))
            nearest = above - 1;
        result.indices.push_back(static_cast<std::uint32_t>(nearest - result.table.begin()));
    }
    return result;
}

}  // namespace mlbundle
