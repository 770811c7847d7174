// Binary elementwise arithmetic and comparisons, with broadcasting.
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

#include <cmath>

namespace coreml::mlprogram {
namespace {

// Turns a scalar function of two doubles into a kernel. The function is captured by value because
// the kernel is stored in the table and outlives this call.
template <typename Operation> Kernel arithmetic(Operation operation) {
    return [operation](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        // The shapes are reconciled before anything is allocated: [2, 3] with [3] gives [2, 3].
        const Shape shape = broadcastShapes(op, x.shape(), y.shape());
        // The declared output type, not the operands' types, picks the branch below.
        const DType type = op.outputType(0);
        Tensor result = Tensor::zeros(type, shape);
        if (isFloating(type)) {
            // These two tensors must stay in scope through the loop, since the raw pointers below
            // read their storage.
            const Tensor a = asFloats(x), b = asFloats(y);
            const float *pa = a.floats(), *pb = b.floats();
            float* out = result.mutableFloats();
            // o, i and j are flat positions in the result, a and b. With [2, 3] and [3], o = 4
            // pairs i = 4 with j = 1.
            forEachBroadcast(shape, a.shape(), b.shape(), [&](std::size_t o, std::size_t i, std::size_t j) {
                // The operation runs in double, and its result is rounded to float once, here.
                out[o] = static_cast<float>(operation(double(pa[i]), double(pb[j])));
            });
        } else {
            Tensor outFloat = Tensor::zeros(DType::float32, shape);
            float* out = outFloat.mutableFloats();
            forEachBroadcast(shape, x.shape(), y.shape(), [&](std::size_t o, std::size_t i, std::size_t j) {
                out[o] = static_cast<float>(operation(x.number(i), y.number(j)));
            });
            result = outFloat.converted(type);
        }
        return std::vector<Tensor>{result};
    };
}

// Like arithmetic, but the result is boolean whatever the operands' types.
template <typename Comparison> Kernel comparison(Comparison compare) {
    return [compare](const OpInputs& op) {
        const Tensor& x = op.tensor("x");
        const Tensor& y = op.tensor("y");
        const Shape shape = broadcastShapes(op, x.shape(), y.shape());
        Tensor result = Tensor::zeros(DType::boolean, shape);
        // Booleans are written through the int32 accessor, as 0 or 1.
        std::int32_t* out = result.mutableInts();
        forEachBroadcast(shape, x.shape(), y.shape(), [&](std::size_t o, std::size_t i, std::size_t j) {
            out[o] = compare(x.number(i), y.number(j)) ? 1 : 0;
        });
        return std::vector<Tensor>{result};
    };
}

// Rounds toward negative infinity, not toward zero: -7 / 2 is -3.5 and gives -4.
double floorDivide(double a, double b) { return std::floor(a / b); }

}  // namespace

// Each key is the operation's name as a program writes it.
void addElementwiseKernels(KernelTable& table) {
    table["add"] = arithmetic([](double a, double b) { return a + b; });
    table["sub"] = arithmetic([](double a, double b) { return a - b; });
    table["mul"] = arithmetic([](double a, double b) { return a * b; });
    table["real_div"] = arithmetic([](double a, double b) { return a / b; });
    table["floor_div"] = arithmetic(floorDivide);
    table["pow"] = arithmetic([](double a, double b) { return std::pow(a, b); });
    table["maximum"] = arithmetic([](double a, double b) { return std::fmax(a, b); });
    table["minimum"] = arithmetic([](double a, double b) { return std::fmin(a, b); });
    table["equal"] = comparison([](double a, double b) { return a == b; });
    table["not_equal"] = comparison([](double a, double b) { return a != b; });
    table["less"] = comparison([](double a, double b) { return a < b; });
    table["less_equal"] = comparison([](double a, double b) { return a <= b; });
    table["greater"] = comparison([](double a, double b) { return a > b; });
    table["greater_equal"] = comparison([](double a, double b) { return a >= b; });
}

}  // namespace coreml::mlprogram
