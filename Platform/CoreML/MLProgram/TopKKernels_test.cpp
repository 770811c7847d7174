// topk with every option of its definition: k = -1 for all, ascending order with ties in index
// order, values kept exact in their own type, indices as int32 or uint16, or no indices at all.
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

#include <algorithm>
#include <numeric>

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;
using mlbundle::Output;
using Options = std::function<std::vector<mlbundle::Arg>(BundleBuilder&)>;

// Each case overrides just the members it needs with designated initializers, so the defaults are
// themselves a case: the two largest float32 values per row, with int32 indices declared.
struct TopK {
    DataType type = DataType::float32;
    std::int64_t k = 2;
    // The options take the builder because argument values such as b.flag(...) are made by it, and
    // it exists only once the description runs.
    Options options = [](BundleBuilder&) { return std::vector<mlbundle::Arg>{}; };
    bool indicesAreZ = false;  // z is the values otherwise
    bool withIndices = true;
    DataType indexType = DataType::int32;
};

// topk over the last axis of x [2, 3].
Description describe(const TopK& t) {
    // The case is captured by value: t is usually a temporary in the caller's table, gone by the
    // time the builder calls this.
    return [t](BundleBuilder& b) {
        auto x = b.input("x", t.type, {2, 3});
        std::vector<mlbundle::Arg> arguments{{"x", x}, {"k", b.integer("k", t.k)}};
        for (auto& option : t.options(b)) arguments.push_back(option);
        // The declared shape needs the real extent, so -1 becomes 3, the length of the last axis.
        // Other values pass through unchanged, even the 4 that the kernel has to refuse.
        const std::int64_t kept = t.k == -1 ? 3 : t.k;
        // Only z is an output of the program, so the name decides which result is compared. Values
        // stay first and indices second either way.
        std::vector<Output> outputs{{t.indicesAreZ ? "values" : "z", t.type, {2, kept}}};
        // This must agree with the return_indices option, since the kernel returns one tensor or
        // two by that flag.
        if (t.withIndices) outputs.push_back({t.indicesAreZ ? "z" : "indices", t.indexType, {2, kept}});
        b.op("topk", arguments, outputs);
        b.output("z");
    };
}

// Row 0 ties at positions 0 and 2 with a smaller value between them, so the expected indices 0, 2
// show the tie rule. Row 1 is already in descending order and gives 0, 1.
const Inputs kFloats{{"x", floatTensor({2, 3}, {0.5, -1, 0.5, 3, 2, 1})}};
// Exact only in int32: 16777217 and 16777216 are one float apart from nothing.
const Inputs kIntegers{{"x", intTensor({2, 3}, {16777216, 16777217, -5, 7, 7, 2147483647})}};

TEST(TopKKernels, EveryOptionOfItsDefinition) {
    expectResults({
        {"defaults: descending, ties by index", describe({}), kFloats, {2, 2}, {0.5, 0.5, 3, 2}},
        {"indices of the ties", describe({.indicesAreZ = true}), kFloats, {2, 2}, {0, 2, 0, 1}},
        {"ascending", describe({.options = [](BundleBuilder& b) {
             // Ascending with k = 2 cuts through the tie in row 0: -1 comes first, then just one
             // of the two 0.5s.
             return std::vector<mlbundle::Arg>{{"ascending", b.flag("ascending", true)}};
         }}),
         kFloats, {2, 2}, {-1, 0.5, 1, 2}},
        {"k = -1 keeps every element", describe({.k = -1}), kFloats, {2, 3}, {0.5, 0.5, -1, 3, 2, 1}},
        {"int32 values stay exact", describe({.type = DataType::int32, .k = -1}), kIntegers, {2, 3},
         {16777217, 16777216, -5, 2147483647, 7, 7}},
        {"sort given", describe({.options = [](BundleBuilder& b) {
             // Unsorted results could come in any order, but the kernel sorts regardless of the
             // flag, so the same lists as the defaults are expected.
             return std::vector<mlbundle::Arg>{{"sort", b.flag("sort", false)}};
         }}),
         kFloats, {2, 2}, {0.5, 0.5, 3, 2}},
        {"no indices", describe({.options = [](BundleBuilder& b) {
                                     return std::vector<mlbundle::Arg>{{"return_indices", b.flag("no_indices", false)}};
                                 },
                                 .withIndices = false}),
         kFloats, {2, 2}, {0.5, 0.5, 3, 2}},
        {"uint16 indices", describe({.options = [](BundleBuilder& b) {
                                         // The option and the declared indexType both say uint16;
                                         // the numbers match the int32 case.
                                         return std::vector<mlbundle::Arg>{{"output_indices_dtype", b.text("index_type", "uint16")}};
                                     },
                                     .indicesAreZ = true,
                                     .indexType = DataType::uint16}),
         kFloats, {2, 2}, {0, 2, 0, 1}},
    });
    expectFaults({
        {"k past the axis", describe({.k = 4}), kFloats, "topk", "k = 4 is outside an axis of 3"},
        {"index type", describe({.options = [](BundleBuilder& b) {
             return std::vector<mlbundle::Arg>{{"output_indices_dtype", b.text("index_type", "int8")}};
         }}),
         kFloats, "topk", "output_indices_dtype \"int8\" is neither int32 nor uint16"},
        {"index type without indices", describe({.options = [](BundleBuilder& b) {
                                                     // int32 is a valid index type and also the default,
                                                     // so the fault can come only from naming it while
                                                     // indices are turned off.
                                                     return std::vector<mlbundle::Arg>{
                                                         {"return_indices", b.flag("no_indices", false)},
                                                         {"output_indices_dtype", b.text("index_type", "int32")}};
                                                 },
                                                 .withIndices = false}),
         kFloats, "topk", "output_indices_dtype is set without return_indices"},
    });
}

// A long axis with many ties (a joint's logits over a vocabulary), along the last axis and along
// a leading one, against the positions sorted stably by value.
TEST(TopKKernels, ChoosesTheBestOfALongAxisWithTies) {
    // Keeping 40 of 700 leaves most of the axis unsorted by a partial sort, which the
    // three-element rows above can't show.
    constexpr std::int64_t kLength = 700, kKept = 40;
    std::vector<double> row(kLength);
    // 37 and 23 share no factor, so the row cycles through 23 values from -2 to 3.5 in steps of
    // 0.25, all exact in float32. Each occurs 30 or 31 times, so the 40 kept take the whole best
    // group and cut into the ties of the next.
    for (std::int64_t i = 0; i < kLength; ++i) row[std::size_t(i)] = double((i * 37) % 23) * 0.25 - 2;
    for (const bool ascending : {false, true}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        std::vector<std::size_t> order(kLength);
        std::iota(order.begin(), order.end(), 0);
        // The sort starts from increasing positions and is stable, so ties stay in index order
        // without comparing indices. That makes it a separate check on the kernel's explicit tie
        // rule.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return ascending ? row[a] < row[b] : row[a] > row[b]; });
        std::vector<double> positions(order.begin(), order.begin() + kKept), values;
        for (std::int64_t r = 0; r < kKept; ++r) values.push_back(row[order[std::size_t(r)]]);
        // Along axis 0 of [kLength, 2]: the row beside a constant column, whose ties keep index order.
        std::vector<double> columns;
        // The two columns are interleaved as row[0], 1, row[1], 1, which is the row-major layout
        // of [700, 2].
        for (const double value : row) columns.push_back(value), columns.push_back(1);
        std::vector<double> columnPositions;
        // In the constant column everything ties, so rank r must hold position r.
        for (std::int64_t r = 0; r < kKept; ++r) columnPositions.push_back(positions[std::size_t(r)]), columnPositions.push_back(double(r));
        const auto describeAlong = [ascending](Shape shape, std::int64_t axis, bool indices) -> Description {
            return [=](BundleBuilder& b) {
                auto x = b.input("x", DataType::float32, shape);
                Shape kept = shape;
                // Only the chosen axis shrinks to 40; the other keeps its extent, giving [1, 40]
                // or [40, 2].
                kept[std::size_t(axis)] = kKept;
                b.op("topk",
                     {{"x", x}, {"k", b.integer("k", kKept)}, {"axis", b.integer("axis", axis)}, {"ascending", b.flag("ascending", ascending)}},
                     std::vector<Output>{{indices ? "values" : "z", DataType::float32, kept}, {indices ? "z" : "indices", DataType::int32, kept}});
                b.output("z");
            };
        };
        // Along the last axis neighbours on a line are adjacent in memory; along axis 0 of two
        // columns they are two elements apart, so a wrong stride or a mix of columns would show.
        const Inputs along{{"x", floatTensor({1, kLength}, row)}}, down{{"x", floatTensor({kLength, 2}, columns)}};
        expectResults({
            {"positions", describeAlong({1, kLength}, 1, true), along, {1, kKept}, positions},
            {"values", describeAlong({1, kLength}, 1, false), along, {1, kKept}, values},
            {"positions along a leading axis", describeAlong({kLength, 2}, 0, true), down, {kKept, 2}, columnPositions},
        });
    }
}

}  // namespace
}  // namespace coreml::mlprogram::testing
