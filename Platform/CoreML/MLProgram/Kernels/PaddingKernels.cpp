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

// For each position along a padded axis, the position of x it copies, or -1 for the constant.
std::vector<std::int64_t> sourcePositions(std::int64_t dimension, std::int64_t before, std::int64_t after, PadMode mode) {
    std::vector<std::int64_t> positions;
    for (std::int64_t j = -before; j < dimension + after; ++j) {
        if (j >= 0 && j < dimension) positions.push_back(j);
        else if (mode == PadMode::constant) positions.push_back(-1);
        else if (mode == PadMode::replicate) positions.push_back(j < 0 ? 0 : dimension - 1);
        else positions.push_back(j < 0 ? -j : 2 * (dimension - 1) - j);
    }
    return positions;
}

// A stretch of the padded last axis: `length` places from `target` on that copy x's elements from
// `source` on, one after another, or (source −1) take the fill.
struct Stretch {
    std::size_t target, length;
    std::int64_t source;
};

// The last axis's positions as stretches, so a row is copied and filled in whole runs.
std::vector<Stretch> stretchesOf(const std::vector<std::int64_t>& positions) {
    std::vector<Stretch> stretches;
    for (std::size_t j = 0; j < positions.size(); ++j) {
        if (!stretches.empty()) {
            Stretch& last = stretches.back();
            const bool continues = last.source < 0 ? positions[j] < 0
                                                   : positions[j] == last.source + std::int64_t(last.length);
            if (continues) {
                ++last.length;
                continue;
            }
        }
        stretches.push_back({j, 1, positions[j] < 0 ? -1 : positions[j]});
    }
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
    std::vector<std::vector<std::int64_t>> positions(x.rank());
    for (std::size_t k = 0; k < x.rank(); ++k) positions[k] = sourcePositions(x.shape()[k], before[k], after[k], mode);
    const auto strides = denseStridesOf(x.shape());
    float* out = result.mutableFloats();
    const float* in = x.floats();
    // Row by row along the last axis: the outer axes give the row's source (or only fill), the
    // last axis's positions its elements.
    const std::size_t rank = x.rank(), width = rank ? positions[rank - 1].size() : 1;
    const std::size_t rows = width ? result.count() / width : 0;
    const std::vector<Stretch> stretches = rank ? stretchesOf(positions[rank - 1]) : std::vector<Stretch>{};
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
