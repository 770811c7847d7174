/*
 * Checks band_part, select and clip by building one small program per case and handing the cases
 * to expectResults or expectFaults. A result case carries a name, a function that builds the
 * program, the inputs, and the expected shape and values; a fault case ends with the operation and
 * the message instead. Most band cases get their expected values from a plain reference formula,
 * while the others spell them out.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <cmath>

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// Two matrices of unequal sides, so mixing up rows and columns, or running on from one matrix into
// the next, changes the result.
const Shape kSelectionShape{2, 3, 4};

// band(m, n) = (lower < 0 or m - n <= lower) and (upper < 0 or n - m <= upper), per matrix.
std::vector<double> referenceBand(const std::vector<double>& x, const Shape& shape, std::int64_t lower, std::int64_t upper) {
    std::vector<double> out(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const auto index = indexOf(i, shape);
        // index[0] is the matrix and is not used, so this reference fits shapes of rank 3 only.
        const std::int64_t m = index[1], n = index[2];
        // With lower 1 and upper 2, element (2, 0) lies 2 below the diagonal and becomes 0, while
        // (0, 2) lies 2 above it and stays.
        out[i] = (lower < 0 || m - n <= lower) && (upper < 0 || n - m <= upper) ? x[i] : 0;
    }
    return out;
}

ResultCase bandCase(const std::string& name, std::optional<std::int64_t> lower, std::optional<std::int64_t> upper,
                    const Shape& shape = kSelectionShape) {
    // Counting starts at 1, so a 0 in the expected values can only be an element outside the band.
    const auto x = iota(elementCount(shape), 1);
    return {name, [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"x", b.input("x", F32, shape)}};
                // An absent bound is left out of the operation, which puts its default to the
                // test; the reference takes -1 for it, meaning no limit.
                if (lower) arguments.emplace_back("lower", b.integer("lower", *lower));
                if (upper) arguments.emplace_back("upper", b.integer("upper", *upper));
                b.output(b.op("band_part", arguments, {"z", F32, shape}));
            },
            {{"x", floatTensor(shape, x)}}, shape, referenceBand(x, shape, lower.value_or(-1), upper.value_or(-1))};
}

TEST(SelectionKernels, BandPartKeepsABandAroundEachDiagonal) {
    const Shape tall{2, 6, 3};  // rows past the last column's diagonal keep nothing above it
    expectResults({
        bandCase("defaults keep everything", std::nullopt, std::nullopt),
        bandCase("upper triangle", 0, -1),
        bandCase("lower triangle", -1, 0),
        bandCase("diagonal", 0, 0),
        bandCase("one below, two above", 1, 2),
        bandCase("bounds past the matrix keep it whole", 9, 9),
        bandCase("tall, upper triangle", 0, -1, tall),
        bandCase("tall, one below and none above", 1, 0, tall),
        {"integers", [](BundleBuilder& b) {
             // 16777217 is 2^24 + 1, which float32 cannot hold, so a detour through floats would
             // show. Lower 0 without an upper bound clears only the 3 below the diagonal.
             b.output(b.op("band_part", {{"x", b.constant("x", I32, {2, 2}, {16777217, 2, 3, -16777217})}, {"lower", b.integer("lower", 0)}},
                           {"z", I32, {2, 2}}));
         }, {}, {2, 2}, {16777217, 2, 0, -16777217}},
    });
}

TEST(SelectionKernels, BandPartNeedsMatrices) {
    expectFaults({
        {"a vector", [](BundleBuilder& b) {
             b.output(b.op("band_part", {{"x", b.constant("x", F32, {3}, {1, 2, 3})}}, {"z", F32, {3}}));
         }, {}, "band_part", "x of shape [3] holds no matrices"},
    });
}

// select broadcasts its three operands; integers are chosen exactly, floats as given.
TEST(SelectionKernels, SelectChoosesByTheCondition) {
    // Takes a on the diagonal and b elsewhere, so both operands appear in each result that uses
    // it.
    const auto condition = [](BundleBuilder& b) {
        return b.constant("cond", DataType::boolean, {2, 2}, {1, 0, 0, 1});
    };
    expectResults({
        {"integers beyond float's precision", [=](BundleBuilder& b) {
             // The single element of b is spread over the whole result. Neither 16777217 nor
             // 2147483647 has an exact float32 form.
             b.output(b.op("select", {{"cond", condition(b)}, {"a", b.constant("a", I32, {2, 2}, {16777217, 1, 2, -16777217})},
                                      {"b", b.constant("b", I32, {1}, {2147483647})}},
                           {"z", I32, {2, 2}}));
         }, {}, {2, 2}, {16777217, 2147483647, 2147483647, -16777217}},
        {"clip keeps NaN", [](BundleBuilder& b) {
             b.output(b.op("clip", {{"x", b.input("x", F32, {4})}, {"alpha", b.real("alpha", -1)}, {"beta", b.real("beta", 2)}},
                           {"z", F32, {4}}));
         }, {{"x", floatTensor({4}, {NAN, -5, 0.5, 7})}}, {4}, {NAN, -1, 0.5, 2}},
        {"floats with a scalar", [=](BundleBuilder& b) {
             // Here b has no axes at all and still fills both places where the condition is 0.
             b.output(b.op("select", {{"cond", condition(b)}, {"a", b.input("x", F32, {2, 2})}, {"b", b.real("zero", -0.5)}},
                           {"z", F32, {2, 2}}));
         }, {{"x", floatTensor({2, 2}, {1.5, 2.5, 3.5, 4.5})}}, {2, 2}, {1.5, -0.5, -0.5, 4.5}},
        {"floats of the result's shape, NaN chosen as any value", [=](BundleBuilder& b) {
             // -1e-40 sits where the condition is 1, so it must not appear; a's -4.5 does.
             b.output(b.op("select", {{"cond", condition(b)}, {"a", b.input("x", F32, {2, 2})},
                                      {"b", b.constant("y", F32, {2, 2}, {-7, 8, 0x1p127, -1e-40})}},
                           {"z", F32, {2, 2}}));
         }, {{"x", floatTensor({2, 2}, {NAN, 2.5, 3.5, -4.5})}}, {2, 2}, {NAN, 8, 0x1p127, -4.5}},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
