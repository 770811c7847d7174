#pragma once
// Building blocks of the kernels that apply a function to each element of x on its own: the
// result has x's shape; floating results are computed in float by the vector loops where they
// have the function, else in double and kept as float; integer ones exactly, in int64, and kept
// as int32.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"
#include "Platform/CoreML/MLProgram/Tensors/VectorLoops.hpp"

#include <cstdint>

namespace coreml::mlprogram {

// function(double) of every element (integers converted), in the declared floating type.
template <typename Function> std::vector<Tensor> mapFloats(const OpInputs& op, const Tensor& input, Function function) {
    const Tensor x = asFloats(input);
    Tensor result = op.resultOver(x, floatingResultType(op));
    const float* in = x.floats();
    float* out = result.mutableFloats();
    parallelFor(x.count(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) out[i] = static_cast<float>(function(double(in[i])));
    });
    return {result};
}

// The vector loop's function of every element (integers converted), in the declared floating type.
inline std::vector<Tensor> mapFloats(const OpInputs& op, const Tensor& input, FloatFunction function,
                                     const FunctionParameters& parameters = {}) {
    const Tensor x = asFloats(input);
    Tensor result = op.resultOver(x, floatingResultType(op));
    const float* in = x.floats();
    float* out = result.mutableFloats();
    // A half result is rounded chunk by chunk as it is made, in the same parallel region.
    const bool rounds = result.dtype() == DType::float16;
    parallelFor(x.count(), kSmallStepElementsPerTask, [&](std::size_t begin, std::size_t end) {
        applyFloatFunction(function, in + begin, out + begin, end - begin, parameters);
        if (rounds) accelerate::roundToHalfPrecision({out + begin, end - begin});
    });
    if (rounds) result.markRoundedToHalf();
    return {result};
}

// function(std::int64_t) of every element of an integer x, as int32 (a result outside int32
// fails the operation). Runs on one core, so `function` may fail the operation.
template <typename Function> std::vector<Tensor> mapIntegers(const OpInputs& op, const Tensor& x, Function function) {
    Tensor result = Tensor::zeros(DType::int32, x.shape());
    const std::int32_t* in = x.ints();
    std::int32_t* out = result.mutableInts();
    for (std::size_t i = 0; i < x.count(); ++i) out[i] = int32Result(op, function(std::int64_t{in[i]}));
    return {result};
}

// The kernel of function(x) on floats, x its only argument.
template <typename Function> Kernel unaryKernel(Function function) {
    return [function](const OpInputs& op) { return mapFloats(op, op.tensor("x"), function); };
}

inline Kernel unaryKernel(FloatFunction function) {
    return [function](const OpInputs& op) { return mapFloats(op, op.tensor("x"), function); };
}

// The same for an operation also defined on integers: `function` is called with an int64 for
// integer x, else with a double.
template <typename Function> Kernel unaryKernelWithIntegers(Function function) {
    return [function](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        return isFloating(x.dtype()) ? mapFloats(op, x, function) : mapIntegers(op, x, function);
    };
}
// With the vector loop's `floating` for floating x, `exact` for integers.
template <typename Exact> Kernel unaryKernelWithIntegers(FloatFunction floating, Exact exact) {
    return [floating, exact](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        return isFloating(x.dtype()) ? mapFloats(op, x, floating) : mapIntegers(op, x, exact);
    };
}

}  // namespace coreml::mlprogram
