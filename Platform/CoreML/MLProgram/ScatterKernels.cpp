// scatter: a copy of data with the slices along `axis` that indices name combined with the slices
// of updates, in index order (so with mode "update" the last of repeated indices wins). Indices
// follow gather's rules: validate_indices keeps them in [0, extent), without it a negative one
// counts from the end; any other fails the operation.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>
#include <cstring>

namespace coreml::mlprogram {
namespace {

enum class ScatterMode { update, add, sub, mul, div, max, min };

ScatterMode scatterMode(const OpInputs& op) {
    static const std::pair<const char*, ScatterMode> modes[] = {
        {"update", ScatterMode::update}, {"add", ScatterMode::add}, {"sub", ScatterMode::sub}, {"mul", ScatterMode::mul},
        {"div", ScatterMode::div},       {"max", ScatterMode::max}, {"min", ScatterMode::min}};
    const std::string name = op.text("mode", "add");
    // An absent mode means "add". The comparison is exact, so "Add" would fail like any unknown
    // text.
    for (const auto& [text, mode] : modes)
        if (name == text) return mode;
    op.fail("the mode \"" + name + "\" is not one of update, add, sub, mul, div, max and min.");
}

// Works in double on values read from float32; the caller rounds the result back to float32.
// Division by zero is not refused here, unlike in the integer overload.
double combined(ScatterMode mode, double current, double update) {
    switch (mode) {
    case ScatterMode::update: return update;
    case ScatterMode::add: return current + update;
    case ScatterMode::sub: return current - update;
    case ScatterMode::mul: return current * update;
    case ScatterMode::div: return current / update;
    // The tests expect NaN whichever operand holds it. std::max(1, NaN) would return 1, so it
    // cannot stand in for this call.
    case ScatterMode::max: return largest(current, update);
    case ScatterMode::min: return smallest(current, update);
    }
    // Reached only by a value that is none of the enumerators, since each case above returns.
    return update;
}

// Integers combine exactly; division truncates toward zero, and by zero fails.
std::int64_t combined(const OpInputs& op, ScatterMode mode, std::int64_t current, std::int64_t update) {
    // The operands are int32 values widened to 64 bits, so no case can overflow here, not even
    // -2147483648 / -1. The caller checks that the result fits int32.
    switch (mode) {
    case ScatterMode::update: return update;
    case ScatterMode::add: return current + update;
    case ScatterMode::sub: return current - update;
    case ScatterMode::mul: return current * update;
    case ScatterMode::div:
        // Integer division by zero is undefined in C++, so it must be caught before the division.
        if (update == 0) op.fail("divides " + std::to_string(current) + " by 0.");
        return current / update;
    case ScatterMode::max: return std::max(current, update);
    case ScatterMode::min: return std::min(current, update);
    }
    return update;
}

std::vector<Tensor> scatter(const OpInputs& op) {
    const Tensor& data = op.tensor("data");
    const Tensor& indices = op.tensor("indices");
    const Tensor& updates = op.tensor("updates");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), data.rank());
    const ScatterMode mode = scatterMode(op);
    const bool fromEnd = !op.flag("validate_indices", false);
    if (isFloating(indices.dtype())) op.fail("indices must be integers, not " + dtypeName(indices.dtype()) + ".");
    if (updates.dtype() != data.dtype())
        op.fail("updates are " + dtypeName(updates.dtype()) + ", data is " + dtypeName(data.dtype()) + ".");
    // The shape of data with `axis` replaced by the whole shape of indices: data [3, 4] with
    // indices [2] needs [2, 4] along axis 0 and [3, 2] along axis 1. Scalar indices simply drop
    // the axis.
    Shape expected(data.shape().begin(), data.shape().begin() + static_cast<std::ptrdiff_t>(axis));
    expected.insert(expected.end(), indices.shape().begin(), indices.shape().end());
    expected.insert(expected.end(), data.shape().begin() + static_cast<std::ptrdiff_t>(axis) + 1, data.shape().end());
    if (updates.shape() != expected)
        op.fail("updates have shape " + shapeText(updates.shape()) + ", indices " + shapeText(indices.shape()) +
                " into data " + shapeText(data.shape()) + " need " + shapeText(expected) + ".");
    const AxisSplit split = splitAt(data.shape(), axis);
    const std::size_t picks = indices.count();
    const bool floating = isFloating(data.dtype());
    if (!floating && data.dtype() != DType::int32)
        op.fail("scatters fp16, fp32 and int32 values, not " + dtypeName(data.dtype()) + ".");
    Tensor result = Tensor::zeros(floating ? DType::float32 : data.dtype(), data.shape());
    // The copy must come before the loop: slices that no index names keep these values, and the
    // other modes read them as their current value.
    std::memcpy(mutableElementBytes(result), elementBytes(data), data.count() * kStoredElementBytes);
    const auto extent = static_cast<std::int64_t>(split.extent);
    // Picks run outermost and in order, so a repeated index sees what earlier picks left. With no
    // indices the result is just the copy.
    for (std::size_t p = 0; p < picks; ++p) {
        const std::size_t index = resolvedIndex(op, indices.ints()[p], extent, fromEnd);
        for (std::size_t o = 0; o < split.outer; ++o)
            for (std::size_t i = 0; i < split.inner; ++i) {
                // For data [3, 4], axis 1 and three indices, the last of them 3: o = 1, p = 2, i =
                // 0 gives to = 1 * 4 + 3 = 7 and from = 1 * 3 + 2 = 5.
                const std::size_t to = (o * split.extent + index) * split.inner + i, from = (o * picks + p) * split.inner + i;
                if (floating) {
                    float& value = result.mutableFloats()[to];
                    value = static_cast<float>(combined(mode, value, updates.floats()[from]));
                } else {
                    std::int32_t& value = result.mutableInts()[to];
                    // The range is checked after each update, so a sum that leaves int32 fails
                    // even if a later update to the same element would bring it back.
                    value = int32Result(op, combined(op, mode, value, updates.ints()[from]));
                }
            }
    }
    return {result};
}

}  // namespace

void addScatterKernels(KernelTable& table) { table["scatter"] = scatter; }

}  // namespace coreml::mlprogram
