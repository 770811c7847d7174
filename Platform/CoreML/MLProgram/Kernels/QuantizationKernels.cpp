// quantize and dequantize: the affine mapping between floats and 8-bit integers of activations,
// q = clamp(round(x / scale) + zero_point) with ties rounded to even, and x = scale · (q − zero_point).
// scale and zero_point hold one value for the whole tensor (scalars) or one per position along
// `axis` (vectors); zero_point is 0 when not given.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <array>
#include <cmath>

namespace coreml::mlprogram {
namespace {

constexpr std::array kFloatTypes{DType::float16, DType::float32};
constexpr std::array kQuantizedTypes{DType::int8, DType::uint8};

// Where element i of the tensor finds its parameters: position (i / inner) % extent of them.
struct AffineParameters {
    std::vector<double> scale, zeroPoint;
    AxisSplit split;  // around the axis; extent 1 for scalars
    std::size_t at(std::size_t element) const noexcept { return (element / split.inner) % split.extent; }
};

// scale (fp16 or fp32) and zero_point (of `zeroPointType`), both scalars or both vectors as long
// as `data`'s axis `axis`, which is given exactly when they are vectors.
AffineParameters affineParameters(const OpInputs& op, const std::string& dataName, const Tensor& data,
                                  DType zeroPointType) {
    if (data.rank() < 1) op.fail(dataName + " must have at least one dimension.");
    const Tensor& scale = op.tensor("scale");
    requireType(op, "scale", scale.dtype(), kFloatTypes);
    const Tensor* zeroPoint = op.optionalTensor("zero_point");
    if (zeroPoint) requireType(op, "zero_point", zeroPoint->dtype(), std::array{zeroPointType});
    if (scale.rank() > 1)
        op.fail("scale must be a scalar or a vector, not of shape " + shapeText(scale.shape()) + ".");
    if (zeroPoint && zeroPoint->rank() != scale.rank())
        op.fail("zero_point has shape " + shapeText(zeroPoint->shape()) + "; it must be a " +
                (scale.rank() == 0 ? "scalar" : "vector") + " as scale is.");

    AffineParameters parameters;
    parameters.split = {data.count(), 1, 1};
    if (scale.rank() == 0) {
        if (op.has("axis")) op.fail("axis is given, but scale is a scalar: an axis goes with vector parameters.");
    } else {
        if (!op.has("axis")) op.fail("scale is a vector, so axis must be given.");
        const std::size_t axis = normalizedAxis(op, op.integer("axis"), data.rank());
        for (const auto& [name, parameter] : {std::pair{"scale", &scale}, std::pair{"zero_point", zeroPoint}})
            if (parameter && parameter->shape()[0] != data.shape()[axis])
                op.fail(std::string(name) + " holds " + std::to_string(parameter->shape()[0]) + " values; axis " +
                        std::to_string(axis) + " of " + dataName + " has " + std::to_string(data.shape()[axis]) + ".");
        parameters.split = splitAt(data.shape(), axis);
    }
    for (std::size_t k = 0; k < scale.count(); ++k) {
        parameters.scale.push_back(scale.number(k));
        parameters.zeroPoint.push_back(zeroPoint ? zeroPoint->number(k) : 0.0);
    }
    return parameters;
}

std::vector<Tensor> quantize(const OpInputs& op) {
    const Tensor& input = op.tensor("input");
    requireType(op, "input", input.dtype(), kFloatTypes);
    const std::string typeName = op.text("output_dtype");
    const auto outputType = dtypeNamed(typeName);
    if (!outputType || (*outputType != DType::int8 && *outputType != DType::uint8))
        op.fail("output_dtype \"" + typeName + "\" is neither int8 nor uint8.");
    const AffineParameters parameters = affineParameters(op, "input", input, *outputType);
    for (double scale : parameters.scale)
        if (scale == 0 || !std::isfinite(scale)) op.fail("scale holds " + numberText(scale) + ", which cannot divide.");

    const IntegerRange range = integerRange(*outputType);
    Tensor result = Tensor::uninitialized(*outputType, input.shape());
    std::int32_t* out = result.mutableInts();
    for (std::size_t i = 0; i < input.count(); ++i) {
        const std::size_t k = parameters.at(i);
        // The quotient is taken in the input's precision, so a half-precision input rounds
        // its ties as a half-precision division would.
        const double quotient = heldAs(input.dtype(), static_cast<float>(input.number(i)) / static_cast<float>(parameters.scale[k]));
        // Not-a-number has no integer: it becomes the zero point, the integer that stands for 0.
        const double shifted = std::isnan(quotient) ? parameters.zeroPoint[k] : std::nearbyint(quotient) + parameters.zeroPoint[k];
        out[i] = static_cast<std::int32_t>(std::clamp(shifted, double(range.lowest), double(range.highest)));
    }
    return {result};
}

std::vector<Tensor> dequantize(const OpInputs& op) {
    const Tensor& input = op.tensor("input");
    requireType(op, "input", input.dtype(), kQuantizedTypes);
    const AffineParameters parameters = affineParameters(op, "input", input, input.dtype());
    Tensor result = Tensor::uninitialized(op.tensor("scale").dtype(), input.shape());
    float* out = result.mutableFloats();
    for (std::size_t i = 0; i < input.count(); ++i) {
        const std::size_t k = parameters.at(i);
        out[i] = static_cast<float>(parameters.scale[k] * (input.number(i) - parameters.zeroPoint[k]));
    }
    return {result};
}

}  // namespace

void addQuantizationKernels(KernelTable& table) {
    table["quantize"] = quantize;
    table["dequantize"] = dequantize;
}

}  // namespace coreml::mlprogram
