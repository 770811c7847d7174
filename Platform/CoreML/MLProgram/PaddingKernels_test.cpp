/*
 * Runs the pad operation in small one-operation functions and compares the results with outputs
 * written out by hand, then checks the messages for arguments it must refuse. The padding helper
 * builds most of these functions around one shared 2 by 3 input, so a case states only its
 * amounts, its output shape and, where needed, a mode and a constant. Cases needing another
 * element type describe their own function.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// x [2, 3] = [[1, 2, 3], [4, 5, 6]].
const Inputs kPaddingInputs{{"x", floatTensor({2, 3}, iota(6, 1))}};

// The amounts are pairs, before and after, for the last axes of x: {0, 2} adds two columns at the
// end and leaves the rows alone. The caller works out the output shape, here [2, 5], since nothing
// is derived from the amounts. Copies are captured because the description runs later.
Description padding(std::vector<std::int64_t> amounts, Shape shape, std::optional<std::string> mode = std::nullopt,
                    std::optional<double> value = std::nullopt) {
    return [=](BundleBuilder& b) {
        std::vector<Arg> arguments{{"x", b.input("x", F32, {2, 3})}, {"pad", b.integers("pad", amounts)}};
        // An absent mode or constant is left out of the operation, so the first case tests both
        // defaults.
        if (mode) arguments.emplace_back("mode", b.text("mode", *mode));
        if (value) arguments.emplace_back("constant_val", b.real("value", *value));
        b.output(b.op("pad", arguments, {"z", F32, shape}));
    };
}

TEST(PaddingKernels, PadsWithAConstantAMirrorOrTheEdge) {
    // Half precision can't hold 0.1; the nearest value is 0.0999755859375, and the expected output
    // must use that.
    const double tenth = static_cast<double>(static_cast<_Float16>(0.1));
    // The reflect case also passes a constant of 9, which must not appear in its output. Its two
    // rows padded by one on each side come out in the order 1, 0, 1, 0, as the mirror works on
    // rows too.
    expectResults({
        {"zeros by default, before and after each axis", padding({1, 1, 2, 0}, {4, 5}), kPaddingInputs, {4, 5},
         {0, 0, 0, 0, 0,
          0, 0, 1, 2, 3,
          0, 0, 4, 5, 6,
          0, 0, 0, 0, 0}},
        {"a constant after the last axis alone", padding({0, 2}, {2, 5}, "constant", 9), kPaddingInputs, {2, 5},
         {1, 2, 3, 9, 9,
          4, 5, 6, 9, 9}},
        // The mirror leaves out the edge: 1 2 3 padded by two each side is 3 2 1 2 3 2 1.
        {"reflect", padding({1, 1, 2, 2}, {4, 7}, "reflect", 9), kPaddingInputs, {4, 7},
         {6, 5, 4, 5, 6, 5, 4,
          3, 2, 1, 2, 3, 2, 1,
          6, 5, 4, 5, 6, 5, 4,
          3, 2, 1, 2, 3, 2, 1}},
        {"replicate", padding({0, 0, 1, 3}, {2, 7}, "replicate"), kPaddingInputs, {2, 7},
         {1, 1, 2, 3, 3, 3, 3,
          4, 4, 5, 6, 6, 6, 6}},
        {"half precision keeps the constant rounded", [](BundleBuilder& b) {
             auto x = b.input("x", F16, {3});
             b.output(b.op("pad", {{"x", x}, {"pad", b.integers("pad", {1, 0})}, {"constant_val", b.real("value", 0.1, F16)}},
                           {"z", F16, {4}}));
         }, {{"x", floatTensor({3}, {1, 2, 3}, DType::float16)}}, {4}, {tenth, 1, 2, 3}},
    });
}

// These fix the limits next to the passing cases. Reflect takes 1 on an axis of 2 but refuses 2,
// as the edge itself is not repeated; replicate takes 3 on an axis of 3 but refuses 4.
TEST(PaddingKernels, FaultsNameTheOperationAndWhatIsWrong) {
    expectFaults({
        {"an unknown mode", padding({1, 1}, {2, 5}, "symmetric"), kPaddingInputs, "pad", "the mode \"symmetric\" is not constant, reflect or replicate"},
        {"a mirror wider than the axis", padding({2, 0, 0, 0}, {4, 3}, "reflect"), kPaddingInputs, "pad", "cannot pad axis 0 of [2, 3] by 2 and 0 in reflect mode"},
        {"more copies of the edge than the axis has", padding({0, 0, 0, 4}, {2, 7}, "replicate"), kPaddingInputs, "pad",
         "cannot pad axis 1 of [2, 3] by 0 and 4 in replicate mode"},
        {"a negative amount", padding({-1, 0}, {2, 2}), kPaddingInputs, "pad", "cannot pad axis 1 of [2, 3] by -1 and 0."},
        {"an odd number of amounts", padding({1, 1, 1}, {2, 3}), kPaddingInputs, "pad", "pad holds 3 amounts"},
        {"more axes than x has", padding({0, 0, 0, 0, 1, 1}, {2, 3}), kPaddingInputs, "pad", "pad holds 6 amounts"},
        {"integers", [](BundleBuilder& b) {
             // Here x is a constant of the function, so the case passes no inputs.
             b.output(b.op("pad", {{"x", b.integers("x", {1, 2})}, {"pad", b.integers("pad", {1, 0})}}, {"z", DataType::int32, {3}}));
         }, {}, "pad", "pads fp16 and fp32 values, not int32"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
