/*
 * Builds one-operation or two-operation models in memory and checks what range_1d, fill and
 * fill_like give for them. Each case pairs a lambda, which adds the operations to a BundleBuilder
 * and marks the output, with the input tensors and either the expected shape and elements or the
 * operation and text of the expected fault. The cases are handed as lists to expectResults or
 * expectFaults. Two helpers write the range cases whose bounds are constants; the other cases are
 * spelled out because they need inputs, a shape operation or a mismatched argument.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// The declared output shape comes from the length of `expected`, so a case states its size once
// and an empty list declares shape {0}. The lambda captures by copy because it runs after this
// function has returned.
ResultCase integerRange(const std::string& name, std::int64_t start, std::int64_t end, std::int64_t step, std::vector<double> expected) {
    const Shape shape{static_cast<std::int64_t>(expected.size())};
    return {name, [=](BundleBuilder& b) {
                b.output(b.op("range_1d", {{"start", b.integer("start", start)}, {"end", b.integer("end", end)}, {"step", b.integer("step", step)}},
                              {"z", I32, shape}));
            },
            {}, shape, expected};
}

// Same layout as integerRange, but with fp32 arguments and a tolerance of 1e-6, since values such
// as 0.3 and 0.6 have no exact binary form.
ResultCase realRange(const std::string& name, double start, double end, double step, std::vector<double> expected) {
    const Shape shape{static_cast<std::int64_t>(expected.size())};
    return {name, [=](BundleBuilder& b) {
                b.output(b.op("range_1d", {{"start", b.real("start", start)}, {"end", b.real("end", end)}, {"step", b.real("step", step)}},
                              {"z", F32, shape}));
            },
            {}, shape, expected, 1e-6};
}

TEST(RangeKernels, Range1dCountsFromStartShortOfEnd) {
    expectResults({
        integerRange("up by 3", 0, 10, 3, {0, 3, 6, 9}),
        integerRange("down by 2", 5, -3, -2, {5, 3, 1, -1}),
        integerRange("empty", 5, 5, 1, {}),
        integerRange("the wrong way is empty", 0, 5, -1, {}),
        // float would round 2147483643 to 2147483648.
        integerRange("exact near the int32 limit", 2147483640, 2147483647, 3, {2147483640, 2147483643, 2147483646}),
        realRange("halves", 0.5, 2, 0.5, {0.5, 1, 1.5}),
        realRange("quarters down", 1, 0, -0.25, {1, 0.75, 0.5, 0.25}),
        realRange("a step that does not divide the span", 0, 1, 0.3, {0, 0.3, 0.6, 0.9}),
        {"an end known only when run", [](BundleBuilder& b) {
             auto n = b.input("n", I32, {});
             // Because `n` is an input, the length is unknown while the model is built, so the
             // dimension is declared flexible. The run supplies n = 4, giving 0, 1, 2, 3, and the
             // output is given the concrete shape {4}.
             auto range = b.op("range_1d", {{"start", b.integer("start", 0)}, {"end", n}, {"step", b.integer("step", 1)}},
                               {"z", I32, {mlbundle::kFlexible}});
             b.output(range, {4});
         }, {{"n", intTensor({}, {4})}}, {4}, {0, 1, 2, 3}},
    });
}

TEST(RangeKernels, FillRepeatsOneValue) {
    expectResults({
        {"a real", [](BundleBuilder& b) {
             b.output(b.op("fill", {{"shape", b.integers("shape", {2, 3})}, {"value", b.real("value", 7.5)}}, {"z", F32, {2, 3}}));
         }, {}, {2, 3}, {7.5, 7.5, 7.5, 7.5, 7.5, 7.5}},
        {"zeros by default", [](BundleBuilder& b) {
             b.output(b.op("fill", {{"shape", b.integers("shape", {2})}}, {"z", F32, {2}}));
         }, {}, {2}, {0, 0}},
        {"an integer", [](BundleBuilder& b) {
             // −16777217 is −(2^24 + 1), which a float would round to −16777216, so the case fails
             // if the value passes through fp32.
             b.output(b.op("fill", {{"shape", b.integers("shape", {3})}, {"value", b.integer("value", -16777217)}}, {"z", I32, {3}}));
         }, {}, {3}, {-16777217, -16777217, -16777217}},
        {"the shape of another value", [](BundleBuilder& b) {
             // Here the dimensions are the result of another operation: `x` has shape {1, 2}, so
             // `s` holds [1, 2]. The elements 5 and 6 must not affect the result.
             auto shape = b.op("shape", {{"x", b.input("x", F32, {1, 2})}}, {"s", I32, {2}});
             b.output(b.op("fill", {{"shape", shape}, {"value", b.real("value", -1)}}, {"z", F32, {1, 2}}));
         }, {{"x", floatTensor({1, 2}, {5, 6})}}, {1, 2}, {-1, -1}},
    });
}

// The reference gives the shape alone. The element type follows `value`, so an int32 reference can
// yield fp32 and the reverse, and the reference's own elements never show up in the results.
TEST(RangeKernels, FillLikeTakesTheShapeOfItsReference) {
    expectResults({
        {"a real over an integer reference", [](BundleBuilder& b) {
             auto reference = b.input("r", I32, {2, 1, 2});
             b.output(b.op("fill_like", {{"ref_tensor", reference}, {"value", b.real("value", -2.5)}}, {"z", F32, {2, 1, 2}}));
         }, {{"r", intTensor({2, 1, 2}, {9, 8, 7, 6})}}, {2, 1, 2}, {-2.5, -2.5, -2.5, -2.5}},
        {"zeros by default", [](BundleBuilder& b) {
             b.output(b.op("fill_like", {{"ref_tensor", b.input("r", F32, {3})}}, {"z", F32, {3}}));
         }, {{"r", floatTensor({3}, {1, 2, 3})}}, {3}, {0, 0, 0}},
        {"an integer exactly", [](BundleBuilder& b) {
             b.output(b.op("fill_like", {{"ref_tensor", b.input("r", F32, {2})}, {"value", b.integer("value", 16777217)}}, {"z", I32, {2}}));
         }, {{"r", floatTensor({2}, {1, 2})}}, {2}, {16777217, 16777217}},
        {"a scalar reference", [](BundleBuilder& b) {
             // An empty shape means a scalar with one element, unlike shape {0}, which has none;
             // the fill must therefore still write one 4.
             b.output(b.op("fill_like", {{"ref_tensor", b.input("r", F32, {})}, {"value", b.real("value", 4)}}, {"z", F32, {}}));
         }, {{"r", floatTensor({}, {1})}}, {}, {4}},
    });
}

// Each case names the operation that must be blamed and text that quotes the offending values, so
// a change to the wording of a message has to be made here too.
TEST(RangeKernels, FaultsNameTheOperationAndWhatIsWrong) {
    expectFaults({
        {"step 0", [](BundleBuilder& b) {
             b.output(b.op("range_1d", {{"start", b.real("start", 0)}, {"end", b.real("end", 1)}, {"step", b.real("step", 0)}},
                           {"z", F32, {1}}));
         }, {}, "range_1d", "the range from 0 to 1 by 0 never ends"},
        {"mixed types", [](BundleBuilder& b) {
             // `end` alone is real. The message lists the three types in the order start, end,
             // step, which shows which argument differs.
             b.output(b.op("range_1d", {{"start", b.integer("start", 0)}, {"end", b.real("end", 2)}, {"step", b.integer("step", 1)}},
                           {"z", I32, {2}}));
         }, {}, "range_1d", "start, end and step are int32, fp32 and int32; they must be of one type"},
        {"no finite size", [](BundleBuilder& b) {
             // An infinite end passes the check for a zero step, yet its element count has no
             // finite value, so it needs a fault of its own.
             b.output(b.op("range_1d", {{"start", b.real("start", 0)}, {"end", b.real("end", INFINITY)}, {"step", b.real("step", 1)}},
                           {"z", F32, {1}}));
         }, {}, "range_1d", "the range from 0 to inf by 1 has no size a tensor can have"},
        {"a negative dimension", [](BundleBuilder& b) {
             // The declared output {2, 1} is itself valid, so the fault has to come from the
             // `shape` argument.
             b.output(b.op("fill", {{"shape", b.integers("shape", {2, -1})}, {"value", b.real("value", 1)}}, {"z", F32, {2, 1}}));
         }, {}, "fill", "the shape [2, -1] has a negative dimension"},
        {"fill_like with a value of several elements", [](BundleBuilder& b) {
             b.output(b.op("fill_like", {{"ref_tensor", b.input("r", F32, {2})}, {"value", b.integers("value", {1, 2})}}, {"z", I32, {2}}));
         }, {{"r", floatTensor({2}, {1, 2})}}, "fill_like", "the argument value must be a single number"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
