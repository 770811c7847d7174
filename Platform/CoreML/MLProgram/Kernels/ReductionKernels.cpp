// Reductions over a set of axes (all when none are named), and reduce_argmax/reduce_argmin
// along one. Floating inputs reduce in double (in the vector loops when the reduced axes are the
// last ones, row by row into one total per result when they are followed by kept ones); int32 inputs reduce exactly in int64 where the
// result is an integer by nature (sum, mean, product, extremes, norms), and through double only
// for the logarithms, truncated toward zero as a cast to int32 would.
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace coreml::mlprogram {
namespace {

enum class Reduction { sum, mean, prod, max, min, l1Norm, l2Norm, sumSquare, logSum, logSumExp };

// Reductions with no value for an empty group.
bool needsElements(Reduction reduction) {
    return reduction == Reduction::mean || reduction == Reduction::max || reduction == Reduction::min ||
           reduction == Reduction::logSumExp;
}

// The groups a reduction folds: group o is x's elements at bases[o] + offsets[i], and the
// result has `shape`.
struct Groups {
    std::vector<std::size_t> bases, offsets;
    Shape shape;
    std::vector<bool> reduced;  // per axis of x
};

// The groups, their offsets only where `withOffsets` (each group's elements side by side when the
// reduced axes are the last ones: sideBySideGroup).
Groups groupsOf(const OpInputs& op, const Tensor& x, bool withOffsets = true) {
    std::vector<bool> reduced(x.rank(), !op.has("axes"));
    if (op.has("axes"))
        for (auto axis : op.integers("axes")) reduced[normalizedAxis(op, axis, x.rank())] = true;
    const bool keepDims = op.flag("keep_dims", false);
    Groups groups;
    std::vector<bool> kept(x.rank());
    for (std::size_t k = 0; k < x.rank(); ++k) {
        kept[k] = !reduced[k];
        if (kept[k]) groups.shape.push_back(x.shape()[k]);
        else if (keepDims) groups.shape.push_back(1);
    }
    if (withOffsets) {
        groups.bases = axisOffsets(x.shape(), kept);
        groups.offsets = axisOffsets(x.shape(), reduced);
    }
    groups.reduced = std::move(reduced);
    return groups;
}

// The elements of each group when the reduced axes are the last ones (the group's elements side
// by side, group o from o · size on), else nothing.
std::optional<std::size_t> sideBySideGroup(const Shape& shape, const std::vector<bool>& reduced) {
    const auto first = std::find(reduced.begin(), reduced.end(), true);
    if (first == reduced.end() || std::find(first, reduced.end(), false) != reduced.end()) return std::nullopt;
    std::size_t size = 1;
    for (auto k = static_cast<std::size_t>(first - reduced.begin()); k < shape.size(); ++k) size *= static_cast<std::size_t>(shape[k]);
    return size;
}

// x seen as [outer, extent, inner] with the reduced axes the middle ones and at least one kept
// axis after them: each group's elements are a column of `extent` rows of `inner` side by side.
struct RowSplit {
    std::size_t outer = 1, extent = 1, inner = 1;
};

std::optional<RowSplit> rowSplitOf(const Shape& shape, const std::vector<bool>& reduced) {
    const auto first = std::find(reduced.begin(), reduced.end(), true);
    if (first == reduced.end()) return std::nullopt;
    const auto end = std::find(first, reduced.end(), false);
    if (end == reduced.end() || std::find(end, reduced.end(), true) != reduced.end()) return std::nullopt;
    RowSplit split;
    for (std::size_t k = 0; k < shape.size(); ++k) {
        const auto extent = static_cast<std::size_t>(shape[k]);
        if (k < static_cast<std::size_t>(first - reduced.begin())) split.outer *= extent;
        else if (k < static_cast<std::size_t>(end - reduced.begin())) split.extent *= extent;
        else split.inner *= extent;
    }
    return split;
}

// Whether the row-wise fold has the reduction: the sums and the extremes.
bool foldsByRows(Reduction reduction) {
    return reduction != Reduction::prod && reduction != Reduction::logSumExp;
}

// The reduction of every column of a RowSplit, row after row into one accumulator per column, in
// double and in the order reduceInDouble takes the elements (so the same results), reading x
// along its rows rather than a column at a time.
void reduceByRows(Reduction reduction, const float* x, const RowSplit& split, float* out) {
    constexpr std::size_t kColumnsPerTask = 512;
    const std::size_t blocks = (split.inner + kColumnsPerTask - 1) / kColumnsPerTask;
    const std::size_t perTask = std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(split.extent * kColumnsPerTask, 1));
    parallelFor(split.outer * blocks, perTask, [&](std::size_t begin, std::size_t end) {
        double totals[kColumnsPerTask];
        for (std::size_t task = begin; task < end; ++task) {
            const std::size_t o = task / blocks, from = (task % blocks) * kColumnsPerTask;
            const std::size_t columns = std::min(kColumnsPerTask, split.inner - from);
            const float* rows = x + o * split.extent * split.inner + from;
            const bool extreme = reduction == Reduction::max || reduction == Reduction::min;
            std::fill_n(totals, columns, reduction == Reduction::max ? -INFINITY : reduction == Reduction::min ? INFINITY : 0.0);
            for (std::size_t r = 0; r < split.extent; ++r) {
                const float* row = rows + r * split.inner;
                switch (reduction) {
                case Reduction::max:
                    for (std::size_t i = 0; i < columns; ++i) totals[i] = largest(totals[i], row[i]);
                    break;
                case Reduction::min:
                    for (std::size_t i = 0; i < columns; ++i) totals[i] = smallest(totals[i], row[i]);
                    break;
                case Reduction::l1Norm:
                    for (std::size_t i = 0; i < columns; ++i) totals[i] += std::fabs(static_cast<double>(row[i]));
                    break;
                case Reduction::l2Norm:
                case Reduction::sumSquare:
                    for (std::size_t i = 0; i < columns; ++i) totals[i] += static_cast<double>(row[i]) * row[i];
                    break;
                default:
                    for (std::size_t i = 0; i < columns; ++i) totals[i] += static_cast<double>(row[i]);
                }
            }
            float* results = out + o * split.inner + from;
            for (std::size_t i = 0; i < columns; ++i) {
                double value = totals[i];
                if (!extreme) {
                    if (reduction == Reduction::mean) value /= static_cast<double>(split.extent);
                    else if (reduction == Reduction::l2Norm) value = std::sqrt(value);
                    else if (reduction == Reduction::logSum) value = std::log(value);
                }
                results[i] = static_cast<float>(value);
            }
        }
    });
}

template <typename Element>
double extreme(Reduction reduction, const Element* x, std::size_t base, const std::vector<std::size_t>& offsets) {
    double best = reduction == Reduction::max ? -INFINITY : INFINITY;
    for (auto offset : offsets) best = reduction == Reduction::max ? largest(best, x[base + offset]) : smallest(best, x[base + offset]);
    return best;
}

template <typename Element>
double reduceInDouble(Reduction reduction, const Element* x, std::size_t base, const std::vector<std::size_t>& offsets) {
    auto sum = [&](auto term) {
        double total = 0;
        for (auto offset : offsets) total += term(static_cast<double>(x[base + offset]));
        return total;
    };
    auto itself = [](double v) { return v; };
    auto square = [](double v) { return v * v; };
    switch (reduction) {
    case Reduction::sum: return sum(itself);
    case Reduction::mean: return sum(itself) / static_cast<double>(offsets.size());
    case Reduction::l1Norm: return sum([](double v) { return std::fabs(v); });
    case Reduction::l2Norm: return std::sqrt(sum(square));
    case Reduction::sumSquare: return sum(square);
    case Reduction::logSum: return std::log(sum(itself));
    case Reduction::logSumExp: {
        // Shifted by the maximum so no exponential overflows; an infinite or NaN maximum is the result.
        const double peak = extreme(Reduction::max, x, base, offsets);
        if (!std::isfinite(peak)) return peak;
        return peak + std::log(sum([peak](double v) { return std::exp(v - peak); }));
    }
    case Reduction::prod: {
        double product = 1;
        for (auto offset : offsets) product *= static_cast<double>(x[base + offset]);
        return product;
    }
    case Reduction::max:
    case Reduction::min: return extreme(reduction, x, base, offsets);
    }
    return 0;
}

// Whether the vector loops have the reduction: all but the product and log-sum-exp.
bool vectorized(Reduction reduction) { return reduction != Reduction::prod && reduction != Reduction::logSumExp; }

// The reduction of `count` floats side by side (a vectorized one).
double reduceSideBySide(Reduction reduction, const float* x, std::size_t count) {
    switch (reduction) {
    case Reduction::sum: return sumOfFloats(x, count);
    case Reduction::mean: return sumOfFloats(x, count) / static_cast<double>(count);
    case Reduction::l1Norm: return sumOfMagnitudes(x, count);
    case Reduction::l2Norm: return std::sqrt(sumOfSquares(x, count));
    case Reduction::sumSquare: return sumOfSquares(x, count);
    case Reduction::logSum: return std::log(sumOfFloats(x, count));
    case Reduction::max: return largestFloat(x, count);
    case Reduction::min: return smallestFloat(x, count);
    case Reduction::prod:
    case Reduction::logSumExp: break;
    }
    return 0;
}

// The largest integer whose square is at most `value` (value ≥ 0, below 2^62).
std::int64_t integerSquareRoot(std::int64_t value) {
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(value)));
    while (root * root > value) --root;
    while ((root + 1) * (root + 1) <= value) ++root;
    return root;
}

// The exact reduction of int32 elements, or nothing when it leaves int64 on the way.
std::optional<std::int64_t> reduceExactly(Reduction reduction, const std::int32_t* x, std::size_t base,
                                          const std::vector<std::size_t>& offsets) {
    std::int64_t total = 0;
    auto add = [&](std::int64_t term) { return !__builtin_add_overflow(total, term, &total); };
    switch (reduction) {
    case Reduction::sum:
    case Reduction::mean:
        for (auto offset : offsets)
            if (!add(x[base + offset])) return std::nullopt;
        return reduction == Reduction::sum ? total : total / static_cast<std::int64_t>(offsets.size());
    case Reduction::l1Norm:
        for (auto offset : offsets)
            if (!add(std::llabs(x[base + offset]))) return std::nullopt;
        return total;
    case Reduction::sumSquare:
    case Reduction::l2Norm:
        for (auto offset : offsets)
            if (!add(std::int64_t{x[base + offset]} * x[base + offset])) return std::nullopt;
        if (reduction == Reduction::sumSquare) return total;
        // A root of 2^31 or more does not fit int32 anyway.
        if (total >= std::int64_t{1} << 62) return std::nullopt;
        return integerSquareRoot(total);
    case Reduction::prod: {
        // Once the magnitude passes 2^31 it can only grow (every factor is a nonzero integer),
        // so the product no longer fits int32 unless a later factor is 0.
        std::int64_t product = 1;
        bool tooLarge = false;
        for (auto offset : offsets) {
            const std::int64_t factor = x[base + offset];
            if (factor == 0) return 0;
            if (!tooLarge) product *= factor;
            tooLarge = tooLarge || std::llabs(product) > (std::int64_t{1} << 31);
        }
        if (tooLarge) return std::nullopt;
        return product;
    }
    case Reduction::max:
    case Reduction::min:
        return static_cast<std::int64_t>(extreme(reduction, x, base, offsets));
    case Reduction::logSum:
    case Reduction::logSumExp: break;
    }
    return std::nullopt;
}

// The reduction of x (the op's "x", or a value made from it) over the op's axes.
std::vector<Tensor> reduced(Reduction reduction, const OpInputs& op, const Tensor& x) {
    // The last axes reduced: each group's elements side by side, read without offsets.
    if (isFloating(x.dtype()) && vectorized(reduction)) {
        const Groups trailing = groupsOf(op, x, false);
        const auto size = sideBySideGroup(x.shape(), trailing.reduced);
        if (size && *size > 0) {
            Tensor values = Tensor::uninitialized(DType::float32, trailing.shape);
            float* out = values.mutableFloats();
            const float* elements = x.floats();
            parallelFor(x.count() / *size, std::max<std::size_t>(1, kSmallStepElementsPerTask / *size),
                        [&](std::size_t begin, std::size_t end) {
                            for (std::size_t o = begin; o < end; ++o)
                                out[o] = static_cast<float>(reduceSideBySide(reduction, elements + o * *size, *size));
                        });
            return std::vector<Tensor>{values};
        }
    }
    const Groups groups = groupsOf(op, x);
    if (groups.offsets.empty() && !groups.bases.empty() && needsElements(reduction)) op.fail("reduces an empty axis.");
    const bool exact = !isFloating(x.dtype()) && reduction != Reduction::logSum && reduction != Reduction::logSumExp;
    if (isFloating(x.dtype()) && sideBySide(groups.offsets) && vectorized(reduction)) {
        Tensor values = Tensor::uninitialized(DType::float32, groups.shape);
        float* out = values.mutableFloats();
        const std::size_t size = groups.offsets.size();
        parallelFor(groups.bases.size(), std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(size, 1)),
                    [&](std::size_t begin, std::size_t end) {
                        for (std::size_t o = begin; o < end; ++o)
                            out[o] = static_cast<float>(reduceSideBySide(reduction, x.floats() + groups.bases[o], size));
                    });
        return std::vector<Tensor>{values};
    }
    const auto rows = rowSplitOf(x.shape(), groups.reduced);
    if (isFloating(x.dtype()) && rows && rows->extent > 0 && foldsByRows(reduction)) {
        Tensor values = Tensor::uninitialized(DType::float32, groups.shape);
        reduceByRows(reduction, x.floats(), *rows, values.mutableFloats());
        return std::vector<Tensor>{values};
    }
    if (!exact) {
        Tensor values = Tensor::zeros(DType::float32, groups.shape);
        float* out = values.mutableFloats();
        for (std::size_t o = 0; o < groups.bases.size(); ++o)
            out[o] = static_cast<float>(isFloating(x.dtype()) ? reduceInDouble(reduction, x.floats(), groups.bases[o], groups.offsets)
                                                              : reduceInDouble(reduction, x.ints(), groups.bases[o], groups.offsets));
        // An int32 input gives an int32 result.
        return std::vector<Tensor>{isFloating(x.dtype()) ? values : values.converted(DType::int32)};
    }
    Tensor values = Tensor::zeros(DType::int32, groups.shape);
    std::int32_t* out = values.mutableInts();
    for (std::size_t o = 0; o < groups.bases.size(); ++o) {
        const auto value = reduceExactly(reduction, x.ints(), groups.bases[o], groups.offsets);
        if (!value) op.fail("the result does not fit int32.");
        out[o] = int32Result(op, *value);
    }
    return std::vector<Tensor>{values};
}

Kernel reduce(Reduction reduction) {
    return [reduction](const OpInputs& op) { return reduced(reduction, op, op.tensor("x")); };
}

// Where the reduced axes are the last ones (and y, if given, is one value a group, of x's shape
// with those axes 1), each group's float squares summed as they are made; elsewhere the
// differences and their squares made first and reduced as a reduce_mean of them is.
Kernel meanOfSquares() {
    return [](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor* y = op.has("y") ? &op.tensor("y") : nullptr;
        if (x.dtype() != DType::float32 || (y && y->dtype() != DType::float32)) op.fail("squares float32 values only.");
        const Groups trailing = groupsOf(op, x, false);
        const auto size = sideBySideGroup(x.shape(), trailing.reduced);
        bool oneShiftAGroup = !y;
        if (y && y->rank() == x.rank()) {
            oneShiftAGroup = true;
            for (std::size_t k = 0; k < x.rank(); ++k)
                oneShiftAGroup = oneShiftAGroup && y->shape()[k] == (trailing.reduced[k] ? 1 : x.shape()[k]);
        }
        if (size && *size > 0 && oneShiftAGroup) {
            Tensor values = Tensor::uninitialized(DType::float32, trailing.shape);
            float* out = values.mutableFloats();
            const float* elements = x.floats();
            const float* shifts = y ? y->floats() : nullptr;
            parallelFor(x.count() / *size, std::max<std::size_t>(1, kSmallStepElementsPerTask / *size), [&](std::size_t begin, std::size_t end) {
                for (std::size_t o = begin; o < end; ++o)
                    out[o] = static_cast<float>(sumOfFloatSquares(elements + o * *size, *size, shifts ? shifts[o] : 0.0f) /
                                                static_cast<double>(*size));
            });
            return std::vector<Tensor>{values};
        }
        Tensor differences;
        if (y) {
            differences = Tensor::uninitialized(DType::float32, broadcastShapes(op, x.shape(), y->shape()));
            combineBroadcastFloats(FloatOperation::sub, x, *y, differences);
        }
        const Tensor& squared = y ? differences : x;
        Tensor squares = Tensor::uninitialized(DType::float32, squared.shape());
        combineFloats(FloatOperation::mul, squared.floats(), false, squared.floats(), false, squares.mutableFloats(), squared.count());
        return reduced(Reduction::mean, op, squares);
    };
}

// The index of the first largest (smallest) of `extent` elements at(0), at(step) ...; a NaN
// counts as larger (smaller) than any number, as in numpy.
template <typename At>
std::size_t extremeIndex(Reduction reduction, const At& at, std::size_t extent, std::size_t step) {
    std::size_t best = 0;
    double bestValue = at(0);
    for (std::size_t k = 1; k < extent && !std::isnan(bestValue); ++k) {
        const double value = at(k * step);
        if (std::isnan(value) || (reduction == Reduction::max ? value > bestValue : value < bestValue)) {
            best = k;
            bestValue = value;
        }
    }
    return best;
}

// extremeIndex of `extent` contiguous floats, in two vectorized passes: the extreme (NaN when
// any is), then the first element equal to it (the first NaN).
std::size_t firstExtremeIndex(Reduction reduction, const float* values, std::size_t extent) {
    const float extreme = reduction == Reduction::max ? largestFloat(values, extent) : smallestFloat(values, extent);
    return std::isnan(extreme) ? firstComparing(values, extent, FloatComparison::unordered)
                               : firstComparing(values, extent, FloatComparison::equal, extreme);
}

// reduce_argmax and reduce_argmin: extremeIndex along the axis, reading float and int32
// elements where they lie.
Kernel argExtreme(Reduction reduction) {
    return [reduction](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const std::size_t axis = normalizedAxis(op, op.integer("axis", -1), x.rank());
        const auto outputType = op.text("output_dtype", "int32");
        if (outputType != "int32" && outputType != "uint16")
            op.fail("output_dtype must be int32 or uint16, not \"" + outputType + "\".");
        const DType type = outputType == "int32" ? DType::int32 : DType::uint16;
        const AxisSplit split = splitAt(x.shape(), axis);
        if (split.extent == 0) op.fail("reduces an empty axis.");
        if (!integerRange(type).contains(static_cast<double>(split.extent - 1)))
            op.fail("an axis of " + std::to_string(split.extent) + " has indices beyond " + outputType + ".");
        Shape shape = x.shape();
        if (op.flag("keep_dims", false)) shape[axis] = 1;
        else shape.erase(shape.begin() + static_cast<std::ptrdiff_t>(axis));
        Tensor result = Tensor::zeros(type, shape);
        std::int32_t* out = result.mutableInts();
        const float* floats = !x.keptCompact() && isFloating(x.dtype()) ? x.floats() : nullptr;
        const std::int32_t* ints = !x.keptCompact() && !isFloating(x.dtype()) ? x.ints() : nullptr;
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::size_t i = 0; i < split.inner; ++i) {
                const std::size_t base = o * split.extent * split.inner + i;
                std::size_t best = 0;
                if (floats && split.inner == 1)
                    best = firstExtremeIndex(reduction, floats + base, split.extent);
                else if (floats)
                    best = extremeIndex(reduction, [&](std::size_t k) { return double(floats[base + k]); }, split.extent, split.inner);
                else if (ints)
                    best = extremeIndex(reduction, [&](std::size_t k) { return double(ints[base + k]); }, split.extent, split.inner);
                else
                    best = extremeIndex(reduction, [&](std::size_t k) { return x.number(base + k); }, split.extent, split.inner);
                out[o * split.inner + i] = static_cast<std::int32_t>(best);
            }
        return std::vector<Tensor>{result};
    };
}

}  // namespace

Kernel meanOfSquaresKernel() { return meanOfSquares(); }

void addReductionKernels(KernelTable& table) {
    table["reduce_sum"] = reduce(Reduction::sum);
    table["reduce_mean"] = reduce(Reduction::mean);
    table["reduce_prod"] = reduce(Reduction::prod);
    table["reduce_max"] = reduce(Reduction::max);
    table["reduce_min"] = reduce(Reduction::min);
    table["reduce_l1_norm"] = reduce(Reduction::l1Norm);
    table["reduce_l2_norm"] = reduce(Reduction::l2Norm);
    table["reduce_sum_square"] = reduce(Reduction::sumSquare);
    table["reduce_log_sum"] = reduce(Reduction::logSum);
    table["reduce_log_sum_exp"] = reduce(Reduction::logSumExp);
    table["reduce_argmax"] = argExtreme(Reduction::max);
    table["reduce_argmin"] = argExtreme(Reduction::min);
}

}  // namespace coreml::mlprogram
