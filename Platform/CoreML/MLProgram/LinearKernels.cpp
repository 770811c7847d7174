// linear and matmul: dense products with batch broadcasting.
#include "Platform/CoreML/MLProgram/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/TensorMath.hpp"

namespace coreml::mlprogram {
namespace {

// Computes x · weightᵀ + bias with the axes of x before the last flattened into rows. The weight
// is stored outFeatures × inFeatures, hence the transposed second operand. For example x [1, 100,
// 96] and a weight [512, 96] give 9600 / 96 = 100 rows and a result of [1, 100, 512].
std::vector<Tensor> linear(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    const Tensor weight = asFloats(op.tensor("weight"));
    if (x.rank() < 1 || weight.rank() != 2) op.fail("needs x of rank 1 or more and a weight of rank 2.");
    const auto outFeatures = static_cast<std::size_t>(weight.shape()[0]);
    const auto inFeatures = static_cast<std::size_t>(weight.shape()[1]);
    if (static_cast<std::size_t>(x.shape().back()) != inFeatures)
        op.fail("x " + shapeText(x.shape()) + " does not match the weight " + shapeText(weight.shape()) + ".");
    Shape shape = x.shape();
    shape.back() = static_cast<std::int64_t>(outFeatures);
    Tensor result = Tensor::uninitialized(floatingResultType(op), shape);
    // With inFeatures 0, x holds no elements and cannot tell its rows, so they come from the
    // result's shape; the max keeps the divisor above 0 when outFeatures is 0 too.
    const std::size_t rows = inFeatures ? x.count() / inFeatures : elementCount(shape) / std::max<std::size_t>(outFeatures, 1);
    Tensor bias;
    if (const Tensor* biasArgument = op.optionalTensor("bias")) {
        bias = asFloats(*biasArgument);
        if (bias.count() != outFeatures) op.fail("the bias has " + std::to_string(bias.count()) + " values, not " + std::to_string(outFeatures) + ".");
    }
    const bool roundToHalf = result.dtype() == DType::float16 && inFeatures > 0;
    // A product of depth 0 is its bias alone, rounded here before a folded activation reads it.
    const std::optional<FloatFunction> activation = op.followedBy();
    multiplyMatrices(x.floats(), false, matrixElements(weight), true, result.mutableFloats(), rows, inFeatures, outFeatures,
                     {.columns = bias.empty() ? nullptr : bias.floats(), .roundToHalf = roundToHalf,
                      .activation = inFeatures > 0 ? activation : std::nullopt});
    if (roundToHalf) result.markRoundedToHalf();
    if (activation && inFeatures == 0) {
        result.roundToHalf();
        float* values = result.mutableFloats();
        applyFloatFunction(*activation, values, values, result.count());
    }
    return {result};
}

std::vector<Tensor> matmul(const OpInputs& op) {
    Tensor x = asFloats(op.tensor("x")), y = asFloats(op.tensor("y"));
    bool transposeX = op.flag("transpose_x", false), transposeY = op.flag("transpose_y", false);
    if (x.rank() == 0 || y.rank() == 0) op.fail("needs tensors of rank 1 or more.");
    // Vectors become matrices (a row on the left, a column on the right) and lose that axis after.
    const bool vectorX = x.rank() == 1, vectorY = y.rank() == 1;
    // A vector has no second axis to swap, so its flag is dropped: x [4] becomes [1, 4], and a
    // transpose kept here would make the depth 1 instead of 4.
    if (vectorX) { x = x.reshaped({1, x.shape()[0]}); transposeX = false; }
    if (vectorY) { y = y.reshaped({y.shape()[0], 1}); transposeY = false; }
    Tensor result = multiplyStacks(op, x, transposeX, y, transposeY, floatingResultType(op));
    if (vectorX || vectorY) {
        Shape squeezed = result.shape();
        // The row axis goes first, while n still stands last. Two vectors give [1, 1], then [1],
        // then []; in the other order end() - 2 would point before the only axis left.
        if (vectorX) squeezed.erase(squeezed.end() - 2);  // m, then n
        if (vectorY) squeezed.erase(squeezed.end() - 1);
        result = result.reshaped(squeezed);
    }
    return {result};
}

}  // namespace

void addLinearKernels(KernelTable& table) {
    table["linear"] = linear;
    table["matmul"] = matmul;
}

}  // namespace coreml::mlprogram
