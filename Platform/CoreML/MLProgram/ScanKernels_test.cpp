/*
 * Runs programs made of a single cumsum and compares their outputs with expected values, which
 * come from plain loops or are written out by hand. Each case joins a lambda that builds the
 * program with its inputs, the output shape and the expected values, and expectResults takes the
 * whole list at the end of a test. Programs that must fail go to expectFaults with the operation's
 * name and message text.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

const Shape kScanShape{2, 3, 4};

std::vector<double> scanInput() {
    std::vector<double> values;
    // Gives halves from -5.5 to 4.5 in mixed order (i = 0, 1, 2 gives -5.5, 1.5, -2.5), all exact
    // in float32 and float16.
    for (std::size_t i = 0; i < 24; ++i) values.push_back(static_cast<double>((i * 7) % 11) - 5.5);
    return values;
}

// Each output element sums the elements of its line along `axis` that come before it (or after
// it, reversed), itself included unless exclusive.
std::vector<double> referenceCumsum(const std::vector<double>& x, std::size_t axis, bool exclusive, bool reverse) {
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        auto index = indexOf(i, kScanShape);
        // Saved first, because the loop below overwrites index[axis] to walk the line.
        const std::int64_t own = index[axis];
        double sum = 0;
        for (std::int64_t j = 0; j < kScanShape[axis]; ++j) {
            // On a line of 4 with own = 1, forward counts j = 0, 1 and exclusive only 0; reverse
            // counts 1, 2, 3 and exclusive only 2, 3. An exclusive sum where the line starts
            // counts nothing and stays 0.
            const bool counted = reverse ? (exclusive ? j > own : j >= own) : (exclusive ? j < own : j <= own);
            index[axis] = j;
            if (counted) sum += x[flatOf(index, kScanShape)];
        }
        out[i] = sum;
    }
    return out;
}

TEST(ScanKernels, CumsumAlongEachAxisInEveryDirection) {
    const auto x = scanInput();
    std::vector<ResultCase> cases{
        {"defaults: axis 0, inclusive, forward", [](BundleBuilder& b) {
             b.output(b.op("cumsum", {{"x", b.input("x", F32, kScanShape)}}, {"z", F32, kScanShape}));
         }, {{"x", floatTensor(kScanShape, x)}}, kScanShape, referenceCumsum(x, 0, false, false), 1e-5},
        {"half precision", [](BundleBuilder& b) {
             // Axis -1 of rank 3 is the 2 given to the reference, which sums the elements of the
             // float16 tensor rather than the doubles of x.
             b.output(b.op("cumsum", {{"x", b.input("x", DataType::float16, kScanShape)}, {"axis", b.integer("axis", -1)}},
                           {"z", DataType::float16, kScanShape}));
         }, {{"x", floatTensor(kScanShape, x, DType::float16)}}, kScanShape,
         referenceCumsum(elements(floatTensor(kScanShape, x, DType::float16)), 2, false, false), 2e-3},
        {"integers exactly", [](BundleBuilder& b) {
             // Summed from the end this gives 47, 647 and 2147483647, the largest int32, which
             // float32 cannot hold.
             b.output(b.op("cumsum", {{"x", b.integers("x", {2147483000, 600, 47})}, {"reverse", b.flag("reverse", true)}},
                           {"z", I32, {3}}));
         }, {}, {3}, {2147483647, 647, 47}},
    };
    for (const std::int64_t axis : {0, 1, -1})
        for (const bool exclusive : {false, true})
            for (const bool reverse : {false, true}) {
                // The reference indexes the shape directly, so -1 becomes 2 for it, while the
                // program gets the axis unchanged.
                const std::size_t position = static_cast<std::size_t>(axis < 0 ? axis + 3 : axis);
                cases.push_back({"axis " + std::to_string(axis) + (exclusive ? " exclusive" : "") + (reverse ? " reverse" : ""),
                                 [=](BundleBuilder& b) {
                                     b.output(b.op("cumsum", {{"x", b.input("x", F32, kScanShape)}, {"axis", b.integer("axis", axis)},
                                                              {"exclusive", b.flag("exclusive", exclusive)}, {"reverse", b.flag("reverse", reverse)}},
                                                   {"z", F32, kScanShape}));
                                 },
                                 {{"x", floatTensor(kScanShape, x)}}, kScanShape, referenceCumsum(x, position, exclusive, reverse), 1e-5});
            }
    expectResults(cases);
}

// A running phase: a float32 line sums in float32, element after element, to the very bits of
// that order (a sum in double, rounded at each step, ends at 409.600, 0.016 from their 409.616).
TEST(ScanKernels, Float32LinesSumInFloat32InTheirOrder) {
    const Shape line{1, 4096};
    const std::vector<double> steps(4096, 0.1);
    // k counts the additions and `at` is where each running sum lands: reversed, k = 0 writes
    // element 4095. All inputs are equal, so one sequence of sums serves both directions.
    const auto sums = [&](bool reverse) {
        std::vector<double> out(steps.size());
        float sum = 0;
        for (std::size_t k = 0; k < steps.size(); ++k) {
            const std::size_t at = reverse ? steps.size() - 1 - k : k;
            sum += 0.1f;
            out[at] = sum;
        }
        return out;
    };
    std::vector<ResultCase> cases;
    for (const bool reverse : {false, true})
        cases.push_back({reverse ? "reversed" : "forward", [=](BundleBuilder& b) {
                             b.output(b.op("cumsum", {{"x", b.input("x", F32, line)}, {"axis", b.integer("axis", 1)},
                                                      {"reverse", b.flag("reverse", reverse)}},
                                           {"z", F32, line}));
                         },
                         {{"x", floatTensor(line, steps)}}, line, sums(reverse)});
    expectResults(cases);
}

TEST(ScanKernels, FaultsNameTheOperationAndWhatIsWrong) {
    expectFaults({
        {"an integer sum past int32", [](BundleBuilder& b) {
             // The message quotes the sum unwrapped, so the addition has to happen in something
             // wider than int32.
             b.output(b.op("cumsum", {{"x", b.integers("x", {2147483647, 1})}}, {"z", I32, {2}}));
         }, {}, "cumsum", "the result 2147483648 does not fit int32"},
        {"booleans", [](BundleBuilder& b) {
             b.output(b.op("cumsum", {{"x", b.constant("x", DataType::boolean, {2}, {1, 1})}}, {"z", DataType::boolean, {2}}));
         }, {}, "cumsum", "sums fp16, fp32 and int32 values, not bool"},
        {"an axis x lacks", [](BundleBuilder& b) {
             // The last axis of rank 3 is 2, so 3 is the first position out of range.
             b.output(b.op("cumsum", {{"x", b.input("x", F32, kScanShape)}, {"axis", b.integer("axis", 3)}}, {"z", F32, kScanShape}));
         }, {{"x", floatTensor(kScanShape, scanInput())}}, "cumsum", "axis 3 is outside a tensor of rank 3"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
