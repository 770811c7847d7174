#pragma once
// Where slice_by_index takes one axis, as numpy reads x[begin:end:stride]: negative positions
// count from the end, positions past either end stop there, a masked begin or end is the axis's
// start or end in the stride's direction, and a squeezed axis keeps the one element at begin.
// The slice kernel and the shapes worked out at another length share it.
#include <algorithm>
#include <cstdint>
#include <optional>

namespace coreml::mlprogram {

struct SlicedAxis {
    std::int64_t from = 0;   // the first element taken
    std::int64_t count = 0;  // how many
    std::int64_t step = 1;
};

// Nothing where the slice cannot be taken: a stride of 0, or a squeezed index outside the axis.
inline std::optional<SlicedAxis> slicedAxis(std::int64_t dimension, std::int64_t begin, std::int64_t end,
                                            std::int64_t stride, bool beginMasked, bool endMasked, bool squeezed) {
    if (squeezed) {
        const std::int64_t from = beginMasked ? 0 : begin < 0 ? begin + dimension : begin;
        if (from < 0 || from >= dimension) return std::nullopt;
        return SlicedAxis{from, 1, 1};
    }
    if (stride == 0) return std::nullopt;
    const bool forward = stride > 0;
    const auto position = [&](std::int64_t index) {
        if (index < 0) index += dimension;
        return std::clamp<std::int64_t>(index, forward ? 0 : -1, forward ? dimension : dimension - 1);
    };
    const std::int64_t from = beginMasked ? (forward ? 0 : dimension - 1) : position(begin);
    const std::int64_t to = endMasked ? (forward ? dimension : -1) : position(end);
    const std::int64_t span = forward ? to - from : from - to, magnitude = forward ? stride : -stride;
    return SlicedAxis{from, span > 0 ? (span + magnitude - 1) / magnitude : 0, stride};
}

}  // namespace coreml::mlprogram
