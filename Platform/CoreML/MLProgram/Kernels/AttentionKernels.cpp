// scaled_dot_product_attention: softmax(Q·Kᵀ / √E + mask)·V over the last two axes, the leading
// ones a batch shared by query, key and value. A bool mask keeps the scores where it is true
// (the others become −∞); a floating one is added to them. The mask broadcasts to [batch...,
// L, S].
#include "Platform/CoreML/MLProgram/Products/MatrixProduct.hpp"
#include "Platform/CoreML/MLProgram/Kernels/Softmax.hpp"
#include "Platform/CoreML/MLProgram/Tensors/TensorMath.hpp"

#include <algorithm>
#include <cmath>

namespace coreml::mlprogram {
namespace {

// Scales the scores and applies the mask (broadcast to the scores' shape).
void maskScores(const OpInputs& op, Tensor& scores, double scale, const Tensor* mask) {
    float* score = scores.mutableFloats();
    if (!mask) {
        for (std::size_t i = 0; i < scores.count(); ++i) score[i] = static_cast<float>(score[i] * scale);
        return;
    }
    const Shape& shape = scores.shape();
    const Shape& maskShape = mask->shape();
    // Its last axis is the keys' own; the others may be 1 where the scores' are not.
    bool fits = !maskShape.empty() && maskShape.size() <= shape.size() && maskShape.back() == shape.back();
    for (std::size_t k = 1; fits && k <= maskShape.size(); ++k) {
        const auto dimension = maskShape[maskShape.size() - k];
        fits = dimension == 1 || dimension == shape[shape.size() - k];
    }
    if (!fits)
        op.fail("attn_mask " + shapeText(maskShape) + " does not broadcast to the scores " + shapeText(shape) +
                " ([batch..., L, S]).");
    if (mask->dtype() == DType::boolean) {
        const std::int32_t* keep = mask->ints();
        forEachBroadcast(shape, shape, maskShape, [&](std::size_t i, std::size_t, std::size_t m) {
            score[i] = keep[m] ? static_cast<float>(score[i] * scale) : -INFINITY;
        });
    } else if (isFloating(mask->dtype())) {
        const float* add = mask->floats();
        forEachBroadcast(shape, shape, maskShape, [&](std::size_t i, std::size_t, std::size_t m) {
            score[i] = static_cast<float>(score[i] * scale + add[m]);
        });
    } else {
        op.fail("attn_mask must be bool or floating, not " + dtypeName(mask->dtype()) + ".");
    }
}

std::vector<Tensor> scaledDotProductAttention(const OpInputs& op) {
    const Tensor query = asFloats(op.tensor("query")), key = asFloats(op.tensor("key")), value = asFloats(op.tensor("value"));
    const Tensor* mask = op.optionalTensor("attn_mask");
    const Shape &q = query.shape(), &k = key.shape(), &v = value.shape();
    const std::string shapes = "query " + shapeText(q) + ", key " + shapeText(k) + " and value " + shapeText(v);
    if (q.size() < 3 || k.size() != q.size() || v.size() != q.size())
        op.fail(shapes + " must have one rank, 3 or more.");
    const std::size_t rank = q.size();
    if (!std::equal(q.begin(), q.end() - 2, k.begin()) || !std::equal(q.begin(), q.end() - 2, v.begin()))
        op.fail(shapes + " must have the same batch axes.");
    if (q[rank - 1] != k[rank - 1]) op.fail(shapes + ": query and key must have the same embedding size.");
    if (k[rank - 2] != v[rank - 2]) op.fail(shapes + ": key and value must have the same sequence length.");
    Tensor scores = multiplyStacks(op, query, false, key, true, DType::float32);
    maskScores(op, scores, 1.0 / std::sqrt(double(q[rank - 1])), mask);
    const auto width = static_cast<std::size_t>(k[rank - 2]);
    softmaxRows(scores.mutableFloats(), width ? scores.count() / width : 0, width);
    return {multiplyStacks(op, scores, false, value, false, floatingResultType(op))};
}

}  // namespace

void addAttentionKernels(KernelTable& table) { table["scaled_dot_product_attention"] = scaledDotProductAttention; }

}  // namespace coreml::mlprogram
