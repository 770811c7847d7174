/*
 * Scans numeric tables for the largest entry, for runs of matching frames or for the closest
 * vector. The argmax functions compare strictly, so the first of equal values wins. argmaxPerRow
 * brings every element type to 32-bit floats at unchanged row offsets, so that one loop can search
 * them all. No function keeps state between calls.
 */
#include "Velomir/Foundation/RowSearch.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace velomir {

namespace {

// Needs at least one value for its result to name an element; callers rule out a count of zero
// first.
int indexOfMaximum(const float* values, std::size_t count) {
    std::size_t best = 0;
    for (std::size_t i = 1; i < count; ++i)
        if (values[i] > values[best]) best = i;
    return static_cast<int>(best);
}

}  // namespace

std::size_t argmaxOfAll(const coreml::MLMultiArray& logits) {
    const std::size_t count = logits.count();
    if (count == 0) return 0;
    // In a dense array the storage offset is the row-major index, so the raw scan's result can be
    // returned as it is. Other layouts go through value(i), which takes the logical index.
    if (logits.dataType() == coreml::MLMultiArrayDataType::float32 && logits.isDense())
        return std::size_t(indexOfMaximum(logits.data<float>(), count));
    std::size_t best = 0;
    double bestValue = logits.value(0);
    for (std::size_t i = 1; i < count; ++i) {
        const double value = logits.value(i);
        if (value > bestValue) {
            best = i;
            bestValue = value;
        }
    }
    return best;
}

std::vector<int> argmaxPerRow(const coreml::MLMultiArray& logits, std::size_t rows) {
    const auto& shape = logits.shape();
    if (shape.size() != 3)
        throw std::invalid_argument("argmaxPerRow needs [batch, rows, classes] logits");
    rows = std::min(rows, static_cast<std::size_t>(shape[1]));
    const auto classes = static_cast<std::size_t>(shape[2]);
    // Rows may be padded, so the step from one row to the next is the stride and not the number of
    // classes.
    const auto rowStride = static_cast<std::size_t>(logits.strides()[1]);
    std::vector<int> indices;
    // Must come before the sizes below: rows is unsigned, so rows - 1 would wrap at zero.
    if (rows == 0 || classes == 0 || shape[0] == 0) return indices;
    indices.reserve(rows);
    std::vector<float> converted;
    const float* values = nullptr;
    switch (logits.dataType()) {
    case coreml::MLMultiArrayDataType::float32: values = logits.data<float>(); break;
    case coreml::MLMultiArrayDataType::float16: {
        // The last row needs only its classes, not a whole stride.
        const std::size_t count = (rows - 1) * rowStride + classes;
        // Padding between rows is converted too, which keeps the offsets: 3 rows of 3 classes at
        // stride 32 make 2 * 32 + 3 = 67 values.
        converted.resize(count);
        accelerate::convertHalfToFloat({logits.data<accelerate::Float16>(), count}, converted);
        values = converted.data();
        break;
    }
    default: {
        converted.resize((rows - 1) * rowStride + classes);
        // Other types are read one element at a time. Narrowing to float can make close doubles
        // equal, and then the lower index wins.
        for (std::size_t r = 0; r < rows; ++r)
            for (std::size_t c = 0; c < classes; ++c) {
                const std::int64_t index[] = {0, static_cast<std::int64_t>(r),
                                              static_cast<std::int64_t>(c)};
                converted[r * rowStride + c] = static_cast<float>(logits.value(index));
            }
        values = converted.data();
    }
    }
    for (std::size_t r = 0; r < rows; ++r)
        indices.push_back(indexOfMaximum(values + r * rowStride, classes));
    return indices;
}

std::vector<FrameRun> zeroVoteSpans(const std::vector<std::int64_t>& speakerCounts,
                                    const std::vector<std::vector<double>>& votes,
                                    double frameDuration, double minDuration) {
    std::vector<FrameRun> runs;
    // Written as a negation so that NaN is turned away along with zero and negative durations.
    if (!(frameDuration > 0)) return runs;
    const std::size_t n = std::min(speakerCounts.size(), votes.size());
    auto isZeroVote = [&](std::size_t i) {
        // An empty row of votes passes, as does -0.0, while a NaN vote does not equal zero and
        // fails.
        return speakerCounts[i] == 1 &&
               std::all_of(votes[i].begin(), votes[i].end(), [](double v) { return v == 0; });
    };
    auto keep = [&](std::int64_t start, std::int64_t end) {
        // With a NaN minimum the comparison is false and nothing is kept. At 0.1 s a frame, frames
        // 4 to 6 last 0.2 s and just meet a minimum of 0.2.
        if (minDuration <= frameDuration * static_cast<double>(end - start))
            runs.push_back({start, end});
    };
    constexpr std::int64_t none = -1;
    std::int64_t openStart = none;
    for (std::size_t i = 0; i < n; ++i) {
        const bool zero = isZeroVote(i);
        if (zero && openStart == none) openStart = static_cast<std::int64_t>(i);
        if (!zero && openStart != none) {
            // Frame i is the first one outside the run, hence its excluded end.
            keep(openStart, static_cast<std::int64_t>(i));
            openStart = none;
        }
    }
    // A run that reaches the last frame has no later frame to close it, so it is closed here at n.
    if (openStart != none) keep(openStart, static_cast<std::int64_t>(n));
    return runs;
}

std::optional<CosineMatch> cosineArgmax(const std::vector<double>& vector,
                                        const std::vector<std::vector<double>>& candidates) {
    if (vector.empty() || candidates.empty()) return std::nullopt;
    if (!std::all_of(vector.begin(), vector.end(), [](double v) { return std::isfinite(v); }))
        return std::nullopt;
    CosineMatch match{0, {}};
    match.cosines.reserve(candidates.size());
    double best = -std::numeric_limits<double>::infinity();
    for (std::size_t j = 0; j < candidates.size(); ++j) {
        const auto& candidate = candidates[j];
        if (candidate.size() != vector.size()) return std::nullopt;
        double dot = 0, vv = 0, cc = 0;
        for (std::size_t i = 0; i < vector.size(); ++i) {
            dot += vector[i] * candidate[i];
            vv += vector[i] * vector[i];
            cc += candidate[i] * candidate[i];
        }
        // For {1, 0} and {-1, 1}: dot is -1, vv 1 and cc 2, giving -0.7071.
        const double cosine = dot / std::sqrt(vv * cc);
        // An all-zero vector gives 0 / 0 here, and a non-finite candidate value also ends in NaN.
        // One such candidate discards the whole result, even after good matches.
        if (!std::isfinite(cosine)) return std::nullopt;
        match.cosines.push_back(cosine);
        if (cosine > best) best = cosine, match.index = j;
    }
    return match;
}

}  // namespace velomir
