// scaled_dot_product_attention against a float64 loop of softmax(Q·Kᵀ/√E + mask)·V, with masks of
// either kind broadcast from several ranks. The operation came with ios18, so it runs in that
// dialect only.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace coreml::mlprogram {
namespace {

using namespace testing;
using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;
using ::testing::HasSubstr;

// Must stay an aggregate, and designated initializers must follow the order of these fields. Those
// after value have defaults, so a case names only what differs from an unmasked fp32 run.
struct AttentionCase {
    const char* name;
    // Query is [batch..., L, E], key [batch..., S, E] and value [batch..., S, EV]. The fault cases
    // break these relations on purpose.
    Shape query, key, value;
    // Without a shape no attn_mask argument is built, and maskType has no effect.
    std::optional<Shape> mask = std::nullopt;
    DType maskType = DType::float32;
    DType type = DType::float32;
};

// A mask's values: additive numbers for a floating mask, else keep (1) or drop (0), the first
// key of each row always kept so that no row is empty.
std::vector<double> maskValues(const AttentionCase& c) {
    // Call only with a mask set, since the optional is dereferenced here. The mask's last axis
    // runs over the keys.
    const std::size_t count = elementCount(*c.mask), keys = static_cast<std::size_t>(c.mask->back());
    if (isFloating(c.maskType)) return sampleValues(count, 7, c.maskType, -3, 1);
    std::vector<double> keep = sampleValues(count, 7, DType::float32);
    // For a [3, 5] mask, elements 0, 5 and 10 are always kept. A row with every key dropped would
    // have only scores of minus infinity, and the softmax of it would be not-a-number.
    for (std::size_t i = 0; i < count; ++i) keep[i] = i % keys == 0 || keep[i] > -0.2 ? 1 : 0;
    return keep;
}

// The element of `part` (right-aligned, size-1 axes broadcast) at `index` of a larger shape.
std::size_t broadcastOffset(const std::vector<std::size_t>& index, const Shape& part) {
    std::size_t offset = 0;
    // The leading axes that `part` lacks. The index must be at least as long as the part, or this
    // unsigned difference wraps around.
    const std::size_t skip = index.size() - part.size();
    // An axis of size 1 adds 0 whatever the index says, which is the broadcast. For index [1, 0,
    // 2, 3] and a part of [2, 1, 1, 5] the offset goes 1, 1, 1 and then 1 × 5 + 3 = 8.
    for (std::size_t k = 0; k < part.size(); ++k)
        offset = offset * static_cast<std::size_t>(part[k]) + (part[k] == 1 ? 0 : index[skip + k]);
    return offset;
}

std::vector<double> referenceAttention(const AttentionCase& c, const std::vector<double>& q, const std::vector<double>& k,
                                       const std::vector<double>& v, const std::vector<double>& mask) {
    const std::size_t rank = c.query.size();
    const auto L = static_cast<std::size_t>(c.query[rank - 2]), E = static_cast<std::size_t>(c.query[rank - 1]),
               S = static_cast<std::size_t>(c.key[rank - 2]), EV = static_cast<std::size_t>(c.value[rank - 1]);
    // Everything before the last two axes is batch; these axes are flattened into one count, since
    // query, key and value share them.
    const Shape batchShape(c.query.begin(), c.query.end() - 2);
    const std::size_t batches = elementCount(batchShape);
    std::vector<double> out(batches * L * EV);
    for (std::size_t batch = 0; batch < batches; ++batch) {
        std::vector<std::size_t> index(rank);  // [batch..., l, s]
        // Splits the flat batch number into one index per batch axis, last axis first. For batch
        // axes [2, 1, 2], batch 3 becomes [1, 0, 1]. Only the mask needs this, because it may
        // broadcast along some of these axes.
        for (std::size_t rest = batch, a = rank - 2; a-- > 0;) {
            index[a] = rest % static_cast<std::size_t>(batchShape[a]);
            rest /= static_cast<std::size_t>(batchShape[a]);
        }
        for (std::size_t l = 0; l < L; ++l) {
            std::vector<double> weight(S);
            double largest = -INFINITY;
            for (std::size_t s = 0; s < S; ++s) {
                double score = 0;
                for (std::size_t e = 0; e < E; ++e) score += q[(batch * L + l) * E + e] * k[(batch * S + s) * E + e];
                // The scaling comes before the mask, so an additive mask is not divided by √E.
                score /= std::sqrt(double(E));
                if (c.mask) {
                    index[rank - 2] = l;
                    index[rank - 1] = s;
                    const double m = mask[broadcastOffset(index, *c.mask)];
                    // A dropped key scores minus infinity, which the exponential turns into a
                    // weight of exactly 0; a floating mask is added to the score.
                    score = c.maskType == DType::boolean ? (m != 0 ? score : -INFINITY) : score + m;
                }
                weight[s] = score;
                largest = std::max(largest, score);
            }
            double sum = 0;
            // Replaces each score by its exponential while summing. Subtracting the largest score
            // makes the greatest term 1, so the sum is at least 1 if some key in the row is kept.
            for (auto& w : weight) sum += (w = std::exp(w - largest));
            for (std::size_t e = 0; e < EV; ++e) {
                double total = 0;
                // The weights are normalized here, once the whole row's sum is known.
                for (std::size_t s = 0; s < S; ++s) total += weight[s] / sum * v[(batch * S + s) * EV + e];
                out[(batch * L + l) * EV + e] = total;
            }
        }
    }
    return out;
}

// The query's shape with its last axis replaced by the value's: [1, 2, 3, 4] and [1, 2, 5, 6] give
// [1, 2, 3, 6].
Shape outputShape(const AttentionCase& c) {
    Shape shape(c.query.begin(), c.query.end() - 1);
    shape.push_back(c.value.back());
    return shape;
}

Description describeAttention(const AttentionCase& c, const std::vector<double>& mask) {
    // Holds references to the case and the mask, so both must outlive the returned description.
    // The tests keep them in variables of the loop body or the case list.
    return [&c, &mask](BundleBuilder& b) {
        const DataType type = builderTypeOf(c.type);
        std::vector<Arg> arguments{{"query", b.input("q", type, c.query)},
                                   {"key", b.input("k", type, c.key)},
                                   {"value", b.input("v", type, c.value)}};
        // The mask is a constant of the program, while query, key and value are inputs fed at run
        // time.
        if (c.mask) arguments.emplace_back("attn_mask", b.constant("mask", builderTypeOf(c.maskType), *c.mask, mask));
        b.output(b.op("scaled_dot_product_attention", arguments, {"out", type, outputShape(c)}));
    };
}

// The same data in two forms: numbers for the reference, and tensors for the run.
struct AttentionValues {
    std::vector<double> query, key, value, mask;
    std::map<std::string, Tensor> inputs;
};

AttentionValues attentionValues(const AttentionCase& c) {
    AttentionValues values{sampleValues(elementCount(c.query), 1, c.type, -2, 2),
                           sampleValues(elementCount(c.key), 2, c.type, -2, 2),
                           sampleValues(elementCount(c.value), 3, c.type), c.mask ? maskValues(c) : std::vector<double>{}, {}};
    // Filled in last because the tensors are built from the number lists above. The keys must be
    // the input names that describeAttention declares.
    values.inputs = {{"q", floatTensor(c.query, values.query, c.type)},
                     {"k", floatTensor(c.key, values.key, c.type)},
                     {"v", floatTensor(c.value, values.value, c.type)}};
    return values;
}

TEST(AttentionKernels, ScaledDotProductAttentionMatchesTheSoftmaxOfScaledScores) {
    // The masks reach the scores [batch..., L, S] by different routes: missing leading axes, axes
    // of size 1, a single key axis, and the full shape. In the fourth case a mask of 4 values
    // serves every batch and the one query.
    const std::vector<AttentionCase> cases{
        {.name = "rank 3, no mask", .query = {2, 3, 4}, .key = {2, 5, 4}, .value = {2, 5, 3}},
        {.name = "heads with a bool [L, S] mask", .query = {1, 2, 3, 4}, .key = {1, 2, 5, 4}, .value = {1, 2, 5, 6},
         .mask = Shape{3, 5}, .maskType = DType::boolean},
        {.name = "a float mask per batch and key", .query = {2, 2, 3, 4}, .key = {2, 2, 5, 4}, .value = {2, 2, 5, 3},
         .mask = Shape{2, 1, 1, 5}},
        {.name = "rank 5, one query, a float mask of rank 1", .query = {2, 1, 2, 1, 3}, .key = {2, 1, 2, 4, 3},
         .value = {2, 1, 2, 4, 2}, .mask = Shape{4}},
        {.name = "fp16 with an fp16 mask of full shape", .query = {1, 3, 4}, .key = {1, 5, 4}, .value = {1, 5, 2},
         .mask = Shape{1, 3, 5}, .maskType = DType::float16, .type = DType::float16},
        {.name = "fp16 with a bool mask", .query = {2, 3, 8}, .key = {2, 6, 8}, .value = {2, 6, 4},
         .mask = Shape{2, 3, 6}, .maskType = DType::boolean, .type = DType::float16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AttentionValues values = attentionValues(c);
        const auto out = DescribedFunction(describeAttention(c, values.mask), "ios18").run(values.inputs);
        // The shape is checked separately, since the comparison below works on a flat list of
        // expected values.
        EXPECT_EQ(out.at("out").shape(), outputShape(c));
        // The fp16 tolerance is wider because a half float has only 11 significant bits, about
        // three decimal digits.
        expectElementsNear(out.at("out"), referenceAttention(c, values.query, values.key, values.value, values.mask),
                           c.type == DType::float16 ? 2e-3 : 1e-5);
    }
}

TEST(AttentionKernels, ShapeAndMaskFaultsAreNamed) {
    // The messages are fragments, enough to tell which check fired. Shapes are spelled out where
    // the fault should show them, such as the scores [2, 3, 5] derived from query and key.
    const std::vector<std::pair<AttentionCase, const char*>> cases{
        {{.name = "rank 2", .query = {3, 4}, .key = {5, 4}, .value = {5, 3}}, "must have one rank, 3 or more"},
        {{.name = "ranks differ", .query = {1, 3, 4}, .key = {1, 1, 5, 4}, .value = {1, 5, 3}}, "must have one rank"},
        {{.name = "batches differ", .query = {2, 3, 4}, .key = {1, 5, 4}, .value = {1, 5, 3}},
         "query [2, 3, 4], key [1, 5, 4] and value [1, 5, 3] must have the same batch axes"},
        {{.name = "embeddings differ", .query = {1, 3, 4}, .key = {1, 5, 2}, .value = {1, 5, 3}},
         "query and key must have the same embedding size"},
        {{.name = "sequences differ", .query = {1, 3, 4}, .key = {1, 5, 4}, .value = {1, 6, 3}},
         "key and value must have the same sequence length"},
        {{.name = "mask over other keys", .query = {2, 3, 4}, .key = {2, 5, 4}, .value = {2, 5, 3}, .mask = Shape{3, 4}},
         "attn_mask [3, 4] does not broadcast to the scores [2, 3, 5]"},
        {{.name = "mask over other queries", .query = {2, 3, 4}, .key = {2, 5, 4}, .value = {2, 5, 3}, .mask = Shape{2, 5}},
         "attn_mask [2, 5] does not broadcast"},
        {{.name = "mask of higher rank", .query = {2, 3, 4}, .key = {2, 5, 4}, .value = {2, 5, 3}, .mask = Shape{1, 2, 3, 5}},
         "attn_mask [1, 2, 3, 5] does not broadcast"},
        {{.name = "integer mask", .query = {2, 3, 4}, .key = {2, 5, 4}, .value = {2, 5, 3}, .mask = Shape{5},
          .maskType = DType::int32},
         "attn_mask must be bool or floating, not int32"},
    };
    for (const auto& [c, message] : cases) {
        SCOPED_TRACE(c.name);
        // Query, key, value and mask each get data of their own shape, so the faulty cases can be
        // built as well; only their combination is wrong, or the mask's type.
        const AttentionValues values = attentionValues(c);
        // If the program runs without a fault the text becomes "ran", so both expectations below
        // fail with a readable message.
        const std::string error = failureIn("ios18", describeAttention(c, values.mask), values.inputs).value_or("ran");
        EXPECT_THAT(error, HasSubstr("scaled_dot_product_attention (out, model.mil line"));
        EXPECT_THAT(error, HasSubstr(message));
    }
}

}  // namespace
}  // namespace coreml::mlprogram
