// Tensors made from a few numbers: range_1d (start, start + step, ... short of end), fill (one
// value in every element of a given shape) and fill_like (of another tensor's shape).
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

const Tensor& singleNumber(const OpInputs& op, const char* name) {
    const Tensor& value = op.tensor(name);
    if (value.count() != 1) op.fail(std::string("the argument ") + name + " must be a single number.");
    return value;
}

// Integers are counted exactly; floating ranges have ceil((end - start) / step) elements, each
// start + i * step computed in double.
std::vector<Tensor> range1d(const OpInputs& op) {
    const Tensor& start = singleNumber(op, "start");
    const Tensor& end = singleNumber(op, "end");
    const Tensor& step = singleNumber(op, "step");
    if (start.dtype() != end.dtype() || start.dtype() != step.dtype())
        op.fail("start, end and step are " + dtypeName(start.dtype()) + ", " + dtypeName(end.dtype()) + " and " +
                dtypeName(step.dtype()) + "; they must be of one type.");
    const double from = start.number(0), to = end.number(0), by = step.number(0);
    const std::string range = "the range from " + numberText(from) + " to " + numberText(to) + " by " + numberText(by);
    if (by == 0) op.fail(range + " never ends.");
    if (!isFloating(start.dtype())) {
        const auto a = static_cast<std::int64_t>(from), b = static_cast<std::int64_t>(to), s = static_cast<std::int64_t>(by);
        const std::int64_t span = s > 0 ? b - a : a - b, magnitude = s > 0 ? s : -s;
        const std::int64_t count = span > 0 ? (span + magnitude - 1) / magnitude : 0;
        Tensor result = Tensor::uninitialized(start.dtype(), {count});
        // Every element lies between start and end, so it fits their type.
        std::int32_t* out = result.mutableInts();
        for (std::int64_t i = 0; i < count; ++i) out[i] = static_cast<std::int32_t>(a + i * s);
        return {result};
    }
    const double count = std::ceil((to - from) / by);
    if (std::isnan(count) || count >= 0x1p62) op.fail(range + " has no size a tensor can have.");
    Tensor result = Tensor::uninitialized(DType::float32, {count > 0 ? static_cast<std::int64_t>(count) : 0});
    float* out = result.mutableFloats();
    for (std::size_t i = 0; i < result.count(); ++i) out[i] = static_cast<float>(from + static_cast<double>(i) * by);
    return {result};
}

// `shape` filled with value (zeros of fp32 without one).
Tensor filled(const OpInputs& op, const Shape& shape) {
    const Tensor* value = op.has("value") ? &singleNumber(op, "value") : nullptr;
    if (!value) return Tensor::zeros(DType::float32, shape);
    Tensor result = Tensor::uninitialized(value->dtype(), shape);
    if (isFloating(value->dtype())) std::fill_n(result.mutableFloats(), result.count(), value->floats()[0]);
    else std::fill_n(result.mutableInts(), result.count(), value->ints()[0]);
    return result;
}

std::vector<Tensor> fill(const OpInputs& op) {
    const Shape shape = op.integers("shape");
    for (auto dimension : shape)
        if (dimension < 0) op.fail("the shape " + shapeText(shape) + " has a negative dimension.");
    return {filled(op, shape)};
}

// value in every element of ref_tensor's shape.
std::vector<Tensor> fillLike(const OpInputs& op) { return {filled(op, op.tensor("ref_tensor").shape())}; }

}  // namespace

void addRangeKernels(KernelTable& table) {
    table["range_1d"] = range1d;
    table["fill"] = fill;
    table["fill_like"] = fillLike;
}

}  // namespace coreml::mlprogram
