// pad: grows the last axes of x by the amounts `pad` names, filling with a constant, the
// mirror image of x (without its edge) or copies of its edge.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

namespace coreml::mlprogram {
namespace {

enum class PadMode { constant, reflect, replicate };

PadMode padMode(const OpInputs& op, const std::string& mode) {
    if (mode == "constant") return PadMode::constant;
    if (mode == "reflect") return PadMode::reflect;
    if (mode == "replicate") return PadMode::replicate;
    op.fail("the mode \"" + mode + "\" is not constant, reflect or replicate.");
}

// The position of x that position j (counted from the padded axis's start, -before) of a padded
// axis copies, or -1 for the constant.
std::int64_t sourcePosition(std::int64_t j, std::int64_t dimension, PadMode mode) {
    if (j >= 0 && j < dimension) return j;
    if (mode == PadMode::constant) return -1;
    if (mode == PadMode::replicate) return j < 0 ? 0 : dimension - 1;
    return j < 0 ? -j : 2 * (dimension - 1) - j;
}

// For each position along a padded axis, the position of x it copies, or -1 for the constant.
std::vector<std::int64_t> sourcePositions(std::int64_t dimension, std::int64_t before, std::int64_t after, PadMode mode) {
    std::vector<std::int64_t> positions;
    for (std::int64_t j = -before; j < dimension + after; ++j) positions.push_back(sourcePosition(j, dimension, mode));
    return positions;
}

// A stretch of the padded last axis: `length` places from `target` on that copy x's elements from
// `source` on, one after another, or (source −1) take the fill.
struct Stretch {
    std::size_t target, length;
    std::int64_t source;
};

// The padded last axis as stretches, so a row is copied and filled in whole runs: x's own
// elements one stretch, each padding position one (the constant's a stretch a side). Made from
// the padding alone, whatever the axis's length.
std::vector<Stretch> stretchesOf(std::int64_t dimension, std::int64_t before, std::int64_t after, PadMode mode) {
    std::vector<Stretch> stretches;
    const auto add = [&](std::int64_t j, std::size_t length) {
        const std::int64_t source = sourcePosition(j, dimension, mode);
        if (!stretches.empty()) {
            Stretch& last = stretches.back();
            const bool continues = last.source < 0 ? source < 0 : source == last.source + std::int64_t(last.length);
            if (continues) {
                last.length += length;
                return;
            }
        }
        stretches.push_back({std::size_t(j + before), length, source});
    };
    for (std::int64_t j = -before; j < 0; ++j) add(j, 1);
    if (dimension > 0) add(0, std::size_t(dimension));
    for (std::int64_t j = dimension; j < dimension + after; ++j) add(j, 1);
    return stretches;
}

std::vector<Tensor> pad(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    if (!isFloating(x.dtype())) op.fail("pads fp16 and fp32 values, not " + dtypeName(x.dtype()) + ".");
    const auto amounts = op.integers("pad");
    const std::string modeName = op.text("mode", "constant");
    const PadMode mode = padMode(op, modeName);
    // A half-precision result holds x's values, rounded already, and the fill rounded as they are.
    const auto fill = static_cast<float>(heldAs(x.dtype(), op.real("constant_val", 0.0)));
    if (amounts.size() % 2 || amounts.size() / 2 > x.rank())
        op.fail("pad holds " + std::to_string(amounts.size()) + " amounts; x of rank " + std::to_string(x.rank()) +
                " takes two for each of up to " + std::to_string(x.rank()) + " last axes.");
    const std::size_t first = x.rank() - amounts.size() / 2;
    std::vector<std::int64_t> before(x.rank(), 0), after(x.rank(), 0);
    Shape shape = x.shape();
    for (std::size_t k = first; k < x.rank(); ++k) {
        before[k] = amounts[2 * (k - first)], after[k] = amounts[2 * (k - first) + 1];
        const std::int64_t most = mode == PadMode::reflect ? shape[k] - 1 : mode == PadMode::replicate ? shape[k] : INT32_MAX;
        if (before[k] < 0 || after[k] < 0 || before[k] > most || after[k] > most)
            op.fail("cannot pad axis " + std::to_string(k) + " of " + shapeText(x.shape()) + " by " + std::to_string(before[k]) +
                    " and " + std::to_string(after[k]) + (mode == PadMode::constant ? "." : " in " + modeName + " mode."));
        shape[k] += before[k] + after[k];
    }
    // The result is checked against the tensor limit before the tables of positions are made.
    Tensor result = Tensor::uninitialized(x.dtype(), shape);
    // The outer axes' positions one by one; the last axis's as stretches.
    std::vector<std::vector<std::int64_t>> positions(x.rank());
    for (std::size_t k = 0; k + 1 < x.rank(); ++k) positions[k] = sourcePositions(x.shape()[k], before[k], after[k], mode);
    const auto strides = denseStridesOf(x.shape());
    float* out = result.mutableFloats();
    const float* in = x.floats();
    // Row by row along the last axis: the outer axes give the row's source (or only fill), the
    // last axis's positions its elements.
    const std::size_t rank = x.rank(), width = rank ? std::size_t(shape[rank - 1]) : 1;
    const std::size_t rows = width ? result.count() / width : 0;
    const std::vector<Stretch> stretches =
        rank ? stretchesOf(x.shape()[rank - 1], before[rank - 1], after[rank - 1], mode) : std::vector<Stretch>{};
    parallelFor(rows, std::max<std::size_t>(1, kSmallStepElementsPerTask / std::max<std::size_t>(width, 1)),
                [&](std::size_t begin, std::size_t end) {
        for (std::size_t row = begin; row < end; ++row) {
            std::int64_t base = 0;
            bool inside = true;
            for (std::size_t k = rank ? rank - 1 : 0, rest = row; k-- > 0 && inside;) {
                const std::int64_t from = positions[k][rest % positions[k].size()];
                rest /= positions[k].size();
                inside = from >= 0;
                base += from * strides[k];
            }
            float* target = out + row * width;
            if (!inside || rank == 0) {
                std::fill_n(target, width, rank == 0 && inside ? in[0] : fill);
                continue;
            }
            for (const Stretch& stretch : stretches)
                if (stretch.source < 0) std::fill_n(target + stretch.target, stretch.length, fill);
                else std::copy_n(in + base + stretch.source, stretch.length, target + stretch.target);
        }
    });
    if (x.dtype() == DType::float16) result.markRoundedToHalf();
    return {result};
}

}  // namespace

void addPaddingKernels(KernelTable& table) { table["pad"] = pad; }

}  // namespace coreml::mlprogram
