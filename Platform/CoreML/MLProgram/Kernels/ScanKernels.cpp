// cumsum: running sums along one axis, from either end, each including its own element or not.
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

namespace coreml::mlprogram {
namespace {

// A float32 line is summed in float32, one element after the other, as the runtimes the graphs
// come from sum it: a running phase over thousands of samples keeps their rounding instead of
// drifting from it. Half-precision lines are summed in double (to float32 results); int32 ones
// exactly, failing where a sum leaves int32.
std::vector<Tensor> cumsum(const OpInputs& op) {
    const Tensor& x = op.tensor("x");
    const std::size_t axis = normalizedAxis(op, op.integer("axis", 0), x.rank());
    const bool exclusive = op.flag("exclusive", false), reverse = op.flag("reverse", false);
    const bool floating = isFloating(x.dtype()), single = x.dtype() == DType::float32;
    if (!floating && x.dtype() != DType::int32) op.fail("sums fp16, fp32 and int32 values, not " + dtypeName(x.dtype()) + ".");
    const AxisSplit split = splitAt(x.shape(), axis);
    Tensor result = Tensor::uninitialized(floating ? DType::float32 : x.dtype(), x.shape());
    for (std::size_t o = 0; o < split.outer; ++o)
        for (std::size_t i = 0; i < split.inner; ++i) {
            double real = 0;
            float single32 = 0;
            std::int64_t whole = 0;
            for (std::size_t step = 0; step < split.extent; ++step) {
                const std::size_t position = reverse ? split.extent - 1 - step : step;
                const std::size_t at = (o * split.extent + position) * split.inner + i;
                if (single) {
                    if (exclusive) result.mutableFloats()[at] = single32;
                    single32 += x.floats()[at];
                    if (!exclusive) result.mutableFloats()[at] = single32;
                } else if (floating) {
                    if (exclusive) result.mutableFloats()[at] = static_cast<float>(real);
                    real += x.floats()[at];
                    if (!exclusive) result.mutableFloats()[at] = static_cast<float>(real);
                } else {
                    if (exclusive) result.mutableInts()[at] = int32Result(op, whole);
                    whole += x.ints()[at];
                    if (!exclusive) result.mutableInts()[at] = int32Result(op, whole);
                }
            }
        }
    return {result};
}

}  // namespace

void addScanKernels(KernelTable& table) { table["cumsum"] = cumsum; }

}  // namespace coreml::mlprogram
