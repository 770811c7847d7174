// linear and matmul: dense products with batch broadcasting.
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Kernels/BroadcastRows.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

namespace coreml::mlprogram {
namespace {

// The folded norm's parameter `name` (gamma, beta): k floats, `fallback` each when it is not
// given (as the norm's step takes them).
std::vector<float> rowNormParameter(const OpInputs& op, const std::string& name, std::size_t k, float fallback) {
    const Tensor* given = op.optionalTensor(name);
    if (!given) return std::vector<float>(k, fallback);
    const Tensor floats = asFloats(*given);
    if (floats.rank() != 1 || floats.count() != k)
        op.fail(name + " must have shape [" + std::to_string(k) + "], not " + shapeText(floats.shape()) + ".");
    // The values are copied out because `floats` is local and ends with this call, while the
    // vector is kept in a FoldedRowNorm.
    return {floats.floats(), floats.floats() + k};
}

// The activations of a product step that has a norm folded in: its rows (written as the norm
// says), else x's own floats.
struct Activations {
    // Null means no norm is applied. Both accessors below test this pointer, so the rows and the
    // norm are handed to a product together or not at all.
    std::shared_ptr<const FoldedRowNorm> parameters;
    Tensor rows;
    ActivationNorm norm;

    Activations(const OpInputs& op, const Tensor& x, std::size_t k, bool roundToHalf) : parameters(foldedRowNorm(op, k)) {
        // A depth of 0 leaves nothing to normalize, so the norm is dropped even when one was
        // folded in, and the product reads x directly.
        if (!parameters || k == 0) {
            parameters.reset();
            return;
        }
        // The rows start uninitialized, so they must not be read as activations without the norm
        // that was given them as its destination.
        rows = Tensor::uninitialized(DType::float32, x.shape());
        norm = parameters->over(x.floats(), rows.mutableFloats(), roundToHalf);
    }
    const float* floats(const Tensor& x) const { return parameters ? rows.floats() : x.floats(); }
    // Points into this object, which therefore has to outlive the product call that receives it.
    const ActivationNorm* folded() const { return parameters ? &norm : nullptr; }
};

// Each row along x's last axis is multiplied by the transposed weight, so only that axis changes
// size: x [2, 3, 4] with a weight [5, 4] gives [2, 3, 5]. Bias, activation, scale and a
// same-shaped addend travel in one epilogue, applied as the product is made.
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
    // With depth 0, x has no elements to count rows from, so the result's shape supplies them: x
    // [2, 3, 0] and a weight [5, 0] give 30 / 5 = 6 rows, as x [2, 3, 4] does by 24 / 4. The max
    // keeps zero output features from dividing by zero.
    const std::size_t rows = inFeatures ? x.count() / inFeatures : elementCount(shape) / std::max<std::size_t>(outFeatures, 1);
    // Declared out here because the epilogue keeps a raw pointer to its floats; the same holds for
    // `addend`.
    Tensor bias;
    if (const Tensor* biasArgument = op.optionalTensor("bias")) {
        bias = asFloats(*biasArgument);
        if (bias.count() != outFeatures) op.fail("the bias has " + std::to_string(bias.count()) + " values, not " + std::to_string(outFeatures) + ".");
    }
    // The steps folded in after the product (the interpreter's): its activation, a scaling, a
    // sum; an addend of another shape than the result's (broadcast) is added after the product.
    std::optional<float> scale;
    if (const Tensor* scaleArgument = op.optionalTensor(kFoldedScale)) {
        const Tensor factor = asFloats(*scaleArgument);
        if (factor.count() != 1) op.fail("is scaled by " + std::to_string(factor.count()) + " values, not one.");
        scale = factor.floats()[0];
    }
    Tensor addend;
    if (const Tensor* addendArgument = op.optionalTensor(kFoldedAddend)) addend = asFloats(*addendArgument);
    // Only an addend of exactly the result's shape can be read row by row with a stride of
    // outFeatures. For a result [6, 5], an addend [6, 5] goes into the epilogue, while [5] or [6,
    // 1] waits for the broadcast at the end.
    const bool addendFits = !addend.empty() && addend.shape() == shape;
    // False at depth 0, where the rounding is done separately below.
    const bool roundToHalf = result.dtype() == DType::float16 && inFeatures > 0;
    const ProductEpilogue epilogue{.columns = bias.empty() ? nullptr : bias.floats(),
                                   .roundToHalf = roundToHalf,
                                   .activation = op.followedBy(),
                                   .scale = scale,
                                   .addend = addendFits ? addend.floats() : nullptr,
                                   .addendStride = outFeatures};
    const Activations activations(op, x, inFeatures, result.dtype() == DType::float16);
    // The weight is stored as [out, in], hence its transpose flag. At depth 0 the product gets the
    // bias alone, and the other steps follow below.
    multiplyMatrices(activations.floats(x), false, matrixElements(weight), true, result.mutableFloats(), rows, inFeatures,
                     outFeatures, inFeatures > 0 ? epilogue : ProductEpilogue{.columns = epilogue.columns}, activations.folded());
    if (roundToHalf) result.markRoundedToHalf();
    if (inFeatures == 0) {
        // A product of depth 0 is its bias alone, rounded before what was folded in reads it.
        result.roundToHalf();
        ProductEpilogue after = epilogue;
        // The product has already added the bias, so leaving it here would add it twice. Rounding
        // is set again because `epilogue` has it off at depth 0.
        after.columns = nullptr, after.roundToHalf = result.dtype() == DType::float16;
        for (std::size_t row = 0; after.finishesResults() && row < rows; ++row)
            finishProductResults(after, result.mutableFloats() + row * outFeatures, row, 0, outFeatures);
    }
    if (!addend.empty() && !addendFits) {
        // The sum gets its own tensor because broadcasting can enlarge the shape: a result [1, 5]
        // plus an addend [3, 5] is [3, 5].
        Tensor sum = Tensor::uninitialized(result.dtype(), broadcastShapes(op, result.shape(), addend.shape()));
        combineBroadcastFloats(FloatOperation::add, result, addend, sum);
        return {sum};
    }
    return {result};
}

std::vector<Tensor> matmul(const OpInputs& op) {
    Tensor x = asFloats(op.tensor("x")), y = asFloats(op.tensor("y"));
    bool transposeX = op.flag("transpose_x", false), transposeY = op.flag("transpose_y", false);
    if (x.rank() == 0 || y.rank() == 0) op.fail("needs tensors of rank 1 or more.");
    // Transposes the interpreter folded in (foldTransposesIntoProducts), of matrices alone.
    const auto order = [&](const char* name) { return op.has(name) ? op.integers(name) : std::vector<std::int64_t>{}; };
    const StackOrders orders{order(kFoldedTransposeX), order(kFoldedTransposeY), order(kFoldedResultTranspose)};
    // Ranks are checked before vectors are reshaped below; afterwards a vector would have rank 2
    // and pass.
    if ((!orders.x.empty() && x.rank() < 2) || (!orders.y.empty() && y.rank() < 2) ||
        (!orders.result.empty() && (x.rank() < 2 || y.rank() < 2)))
        op.fail("a folded transpose needs matrices on both sides.");
    // Vectors become matrices (a row on the left, a column on the right) and lose that axis after.
    const bool vectorX = x.rank() == 1, vectorY = y.rank() == 1;
    // The transpose flag is cleared because it would turn the new row back into a column, and the
    // inner sizes would no longer match.
    if (vectorX) { x = x.reshaped({1, x.shape()[0]}); transposeX = false; }
    if (vectorY) { y = y.reshaped({y.shape()[0], 1}); transposeY = false; }
    Tensor result = multiplyStacks(op, x, transposeX, y, transposeY, floatingResultType(op), orders);
    if (vectorX || vectorY) {
        // The row axis goes first, while it is still second from the end. For two vectors, [1, 1]
        // becomes [1] and then [], a scalar; for a vector x alone, [b, 1, n] becomes [b, n].
        Shape squeezed = result.shape();
        if (vectorX) squeezed.erase(squeezed.end() - 2);  // m, then n
        if (vectorY) squeezed.erase(squeezed.end() - 1);
        result = result.reshaped(squeezed);
    }
    return {result};
}

// Multiplies one x by several weights in a single pass over its rows, giving one result per weight
// in the weights' order. The weights must share x's depth but may differ in output features.
std::vector<Tensor> joinedLinear(const OpInputs& op) {
    const Tensor x = asFloats(op.tensor("x"));
    std::vector<Tensor> weights;
    for (const Tensor* weight : op.tensors("weights")) weights.push_back(asFloats(*weight));
    const std::vector<const Tensor*> biasArguments = op.has("biases") ? op.tensors("biases") : std::vector<const Tensor*>{};
    // Depth must be positive because the row count is divided by it; unlike linear, there is no
    // path for depth 0.
    if (x.rank() < 1 || x.shape().back() <= 0 || weights.empty()) op.fail("needs x of rank 1 or more, of some depth, and weights.");
    if (!biasArguments.empty() && biasArguments.size() != weights.size())
        op.fail("has " + std::to_string(biasArguments.size()) + " biases for " + std::to_string(weights.size()) + " weights.");
    if (op.outputCount() != weights.size())
        op.fail("makes " + std::to_string(op.outputCount()) + " results for " + std::to_string(weights.size()) + " weights.");
    const auto depth = static_cast<std::size_t>(x.shape().back());
    const std::size_t rows = x.count() / depth;
    std::vector<Tensor> results, biases;
    std::vector<ProductOfSharedRows> products;
    bool roundToHalf = false;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        const Tensor& weight = weights[i];
        if (weight.rank() != 2 || static_cast<std::size_t>(weight.shape()[1]) != depth)
            op.fail("x " + shapeText(x.shape()) + " does not match the weight " + shapeText(weight.shape()) + ".");
        const auto outFeatures = static_cast<std::size_t>(weight.shape()[0]);
        if (!biasArguments.empty()) {
            biases.push_back(asFloats(*biasArguments[i]));
            if (biases.back().count() != outFeatures)
                op.fail("a bias has " + std::to_string(biases.back().count()) + " values, not " + std::to_string(outFeatures) + ".");
        }
        Shape shape = x.shape();
        shape.back() = static_cast<std::int64_t>(outFeatures);
        results.push_back(Tensor::uninitialized(floatingResultType(op, i), shape));
        // One rounding for all: the interpreter joins linears of one result type only.
        if (i > 0 && (results[i].dtype() == DType::float16) != roundToHalf) op.fail("joins results of different types.");
        // The first result sets the flag and each later one is compared with it, since the shared
        // product takes one rounding choice.
        roundToHalf = results[i].dtype() == DType::float16;
    }
    // A second loop, so that `results` and `biases` have stopped growing before pointers to their
    // elements' floats are taken.
    for (std::size_t i = 0; i < weights.size(); ++i)
        products.push_back({.weight = matrixElements(weights[i]),
                            .n = static_cast<std::size_t>(weights[i].shape()[0]),
                            .bias = biases.empty() ? nullptr : biases[i].floats(),
                            .c = results[i].mutableFloats()});
    // The norm is set up once over x and shared by all the products.
    const Activations activations(op, x, depth, roundToHalf);
    multiplyRowsByWeights(activations.floats(x), rows, depth, products, roundToHalf, activations.folded());
    if (roundToHalf)
        for (Tensor& result : results) result.markRoundedToHalf();
    return results;
}

}  // namespace

std::shared_ptr<const FoldedRowNorm> foldedRowNorm(const OpInputs& op, std::size_t k) {
    const std::string prefix = kFoldedRowNormPrefix;
    // The prefixed axes argument marks that a norm was folded in; without it the caller gets null.
    if (!op.has(prefix + "axes")) return nullptr;
    const std::vector<std::int64_t> axes = op.integers(prefix + "axes");
    // The last axis may be given either way: for x of rank 3, both -1 and 2 pass.
    if (axes.size() != 1 || (axes[0] != -1 && axes[0] != std::int64_t(op.tensor("x").rank()) - 1))
        op.fail("a folded layer norm must normalize the last axis alone.");
    const OpInputs norm = op.folded(prefix);
    // Epsilon is listed with gamma and beta because its value is stored in the same parameters,
    // and k is passed because the defaults' length depends on it.
    return norm.fromConstants<FoldedRowNorm>("parameters", k, {"gamma", "beta", "epsilon"}, [&] {
        // The defaults, gamma 1 and beta 0, leave the normalized values as they are.
        return FoldedRowNorm{rowNormParameter(norm, "gamma", k, 1), rowNormParameter(norm, "beta", k, 0),
                             norm.real("epsilon", 1e-5)};
    });
}

// joinedLinear is not entered in the table; it is reached through joinedLinearKernel.
void addLinearKernels(KernelTable& table) {
    table["linear"] = linear;
    table["matmul"] = matmul;
}

const Kernel& joinedLinearKernel() {
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid.
    static const Kernel kernel = joinedLinear;
    return kernel;
}

}  // namespace coreml::mlprogram
