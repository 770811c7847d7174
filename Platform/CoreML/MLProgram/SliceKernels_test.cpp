/*
 * Runs slice_by_index, slice_by_size and slice_update in small built programs and compares the
 * results with values worked out from flat positions. The cases are data: a name, a function that
 * builds the program, its inputs, and either the expected shape and values or the expected fault.
 * The building functions capture their arguments by value, because they run after the helper that
 * made them has returned. The same slices are run on an fp32 input and on an fp16 weight, and
 * larger windows of a weight follow.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// x [3, 4] holds its own flat positions (x[r][c] = 4r + c), so a slice's expected values are
// the positions numpy's x[begin:end:stride] picks, counted by hand.
const Inputs kPositions{{"x", floatTensor({3, 4}, iota(12))}};

using Values = std::vector<std::int64_t>;
// The cases fill this by position, so the order of the fields matters: a {} skips an argument to
// reach a later one. {{1, 0}, {2, 4}, {}, {}, {}, {1, 0}} sets begin, end and squeeze_mask and
// leaves the stride and the other masks out of the program.
struct Bounds {
    Values begin, end;
    Values stride = {}, beginMask = {}, endMask = {}, squeezeMask = {};  // empty: not given
};

// begin and end are added in every case, the rest when they hold values. x is left to the caller,
// which decides whether it is an input, a constant or a weight.
std::vector<Arg> boundArguments(BundleBuilder& b, const Bounds& bounds) {
    std::vector<Arg> arguments{{"begin", b.integers("begin", bounds.begin)}, {"end", b.integers("end", bounds.end)}};
    if (!bounds.stride.empty()) arguments.emplace_back("stride", b.integers("stride", bounds.stride));
    // An empty list adds no argument at all, so the operation's own default is exercised rather
    // than a mask of zeros. The builder takes its constants as doubles, also for booleans.
    auto mask = [&](const char* name, const Values& values) {
        if (values.empty()) return;
        arguments.emplace_back(name, b.constant(name, DataType::boolean, {static_cast<std::int64_t>(values.size())},
                                                std::vector<double>(values.begin(), values.end())));
    };
    mask("begin_mask", bounds.beginMask);
    mask("end_mask", bounds.endMask);
    mask("squeeze_mask", bounds.squeezeMask);
    return arguments;
}

// With `ofHalfWeight`, x is an fp16 weight of the same positions instead of the input: the
// program keeps it in half precision, and the slice widens only what it takes.
std::vector<ResultCase> numpySlices(bool ofHalfWeight) {
    // Expected values are the same for both kinds of x, since the positions 0 to 11 are exact in
    // half precision. With the weight the program has no inputs, and z is declared fp16 to match
    // x.
    const auto sliceCase = [=](const std::string& name, Bounds bounds, Shape shape, std::vector<double> expected) {
        return ResultCase{name, [=](BundleBuilder& b) {
                              auto arguments = boundArguments(b, bounds);
                              const std::vector<double> positions = iota(12);
                              arguments.emplace_back("x", ofHalfWeight ? b.weight("x", F16, {3, 4}, {positions.begin(), positions.end()})
                                                                       : b.input("x", F32, {3, 4}));
                              b.output(b.op("slice_by_index", arguments, {"z", ofHalfWeight ? F16 : F32, shape}));
                          },
                          ofHalfWeight ? Inputs{} : kPositions, shape, expected};
    };
    // "negative strides walk back" takes rows from 2 down to but not including 0, so 2 and 1, and
    // columns 3 and 1: (3 - 0 + 1) / 2 = 2 of them. That reads 11, 9, 7, 5. Under a negative
    // stride an end of 0 leaves out element 0, which takes a masked end to reach. Squeezed axes
    // vanish from the shape, down to {} for a scalar.
    return {
        sliceCase("rows 1 to the end", {{1, 0}, {3, 4}}, {2, 4}, {4, 5, 6, 7, 8, 9, 10, 11}),
        sliceCase("negative positions count from the end", {{-2, -3}, {-1, 4}}, {1, 3}, {5, 6, 7}),
        sliceCase("negative strides walk back", {{2, 3}, {0, 0}, {-1, -2}}, {2, 2}, {11, 9, 7, 5}),
        sliceCase("masked bounds of negative strides are the far ends", {{0, 0}, {0, 0}, {-1, -1}, {1, 1}, {1, 1}}, {3, 4},
                  {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}),
        sliceCase("ends past the axis stop there", {{0, 2}, {100, 100}}, {3, 2}, {2, 3, 6, 7, 10, 11}),
        sliceCase("begin after end is empty", {{0, 3}, {3, 1}}, {3, 0}, {}),
        sliceCase("masked ends with stride 2", {{0, 1}, {0, 0}, {2, 2}, {}, {1, 1}}, {2, 2}, {1, 3, 9, 11}),
        sliceCase("squeezed row", {{1, 0}, {2, 4}, {}, {}, {}, {1, 0}}, {4}, {4, 5, 6, 7}),
        sliceCase("squeezed at a negative position, reversed columns", {{-3, -1}, {0, 0}, {1, -1}, {}, {0, 1}, {1, 0}}, {4},
                  {3, 2, 1, 0}),
        sliceCase("a squeezed axis ignores its stride", {{1, 0}, {0, 4}, {-1, 1}, {}, {}, {1, 0}}, {4}, {4, 5, 6, 7}),
        sliceCase("a squeezed axis with a masked begin keeps element 0", {{2, 0}, {0, 4}, {}, {1, 0}, {}, {1, 0}}, {4}, {0, 1, 2, 3}),
        sliceCase("both axes squeezed leave a scalar", {{-1, 2}, {0, 0}, {}, {}, {}, {1, 1}}, {}, {10}),
    };
}

TEST(SliceKernels, SliceByIndexReadsLikeNumpy) { expectResults(numpySlices(false)); }

// A position table's window: rows of a slice of a weight kept in half precision, and the whole of
// one, each more elements than one task of the copy moves, so the copy is shared out mid-row.
TEST(SliceKernels, SlicesOfAWeightKeptInHalfPrecision) {
    expectResults(numpySlices(true));
    // 96000 elements in 256 rows of 375.
    const Shape table{4, 64, 375};
    const std::size_t count = elementCount(table);
    std::vector<float> values(count);
    // The values repeat after 1000 elements while a row is 375 long, so neighbouring rows differ
    // and a copy resumed at the wrong row or column shows. They stay between -500.5 and 498.5,
    // where half precision has steps of 0.25 or finer.
    for (std::size_t i = 0; i < count; ++i) values[i] = float(i % 1000) - 500.5f;  // exact in half precision
    const auto window = [&](std::int64_t from, std::int64_t to) {
        const Shape shape{4, 64, to - from};
        std::vector<double> expected;
        for (std::size_t i = 0; i < elementCount(shape); ++i) {
            auto index = indexOf(i, shape);
            // Moves the window's column to the table's column; the first two axes are taken whole,
            // so their indices carry over.
            index[2] += from;
            expected.push_back(values[flatOf(index, table)]);
        }
        return ResultCase{"columns " + std::to_string(from) + " to " + std::to_string(to), [=](BundleBuilder& b) {
                              auto arguments = boundArguments(b, {{0, 0, from}, {4, 64, to}});
                              arguments.emplace_back("x", b.weight("x", F16, table, values));
                              b.output(b.op("slice_by_index", arguments, {"z", F16, shape}));
                          },
                          {}, shape, expected};
    };
    // The first window copies 189 of 375 columns, so its rows are not contiguous in the weight;
    // the second takes the whole table.
    expectResults({window(93, 282), window(0, 375)});
}

TEST(SliceKernels, SliceBySizeAndSliceUpdate) {
    auto bySize = [](const std::string& name, Values begin, Values size, Shape shape, std::vector<double> expected) {
        return ResultCase{name, [=](BundleBuilder& b) {
                              auto x = b.input("x", F32, {3, 4});
                              b.output(b.op("slice_by_size", {{"x", x}, {"begin", b.integers("begin", begin)}, {"size", b.integers("size", size)}},
                                            {"z", F32, shape}));
                          },
                          kPositions, shape, expected};
    };
    // x [3, 4] as above; update holds 100, 101, ... in the slice's order.
    auto update = [](const std::string& name, Bounds bounds, Shape shape, std::vector<double> expected) {
        // shape is that of the slice and so of update, while the result keeps x's [3, 4]: expected
        // is x with the sliced positions overwritten.
        return ResultCase{name, [=](BundleBuilder& b) {
                              auto arguments = boundArguments(b, bounds);
                              arguments.emplace_back("x", b.input("x", F32, {3, 4}));
                              arguments.emplace_back("update", b.constant("update", F32, shape, iota(elementCount(shape), 100)));
                              b.output(b.op("slice_update", arguments, {"z", F32, {3, 4}}));
                          },
                          kPositions, {3, 4}, expected};
    };
    // In "rows backwards" the stride of -1 and the masked end visit rows 2, 1, 0, so update's
    // first row, 100 to 103, lands in x's last. Without that mask the end of 0 would stop before
    // row 0. In "every other element" rows 0 and 2 and columns 1 and 3 are replaced, which are
    // positions 1, 3, 9 and 11.
    expectResults({
        bySize("size -1 runs to the end", {1, 1}, {2, -1}, {2, 3}, {5, 6, 7, 9, 10, 11}),
        bySize("negative begin", {-1, 0}, {1, 2}, {1, 2}, {8, 9}),
        bySize("empty", {3, 0}, {0, 4}, {0, 4}, {}),
        update("every other element", {{0, 1}, {3, 4}, {2, 2}}, {2, 2}, {0, 100, 2, 101, 4, 5, 6, 7, 8, 102, 10, 103}),
        update("a squeezed row", {{1, 0}, {2, 4}, {}, {}, {}, {1, 0}}, {4}, {0, 1, 2, 3, 100, 101, 102, 103, 8, 9, 10, 11}),
        update("rows backwards", {{2, 0}, {0, 4}, {-1, 1}, {}, {1, 0}}, {3, 4},
               {108, 109, 110, 111, 104, 105, 106, 107, 100, 101, 102, 103}),
        {"integers stay exact", [](BundleBuilder& b) {
             // 16777217 is 2^24 + 1, the first whole number a float cannot hold; -2147483647 and
             // 16777219 would be rounded as well. A path through float in either x or update would
             // therefore change the result. The slice is column 1 of both rows.
             auto x = b.constant("x", I32, {2, 2}, {16777217, 1, 2, 3});
             auto arguments = boundArguments(b, {{0, 1}, {2, 2}});
             arguments.emplace_back("x", x);
             arguments.emplace_back("update", b.constant("update", I32, {2, 1}, {-2147483647, 16777219}));
             b.output(b.op("slice_update", arguments, {"z", I32, {2, 2}}));
         }, {}, {2, 2}, {16777217, -2147483647, 2, 16777219}},
    });
}

TEST(SliceKernels, FaultsNameTheOperationAndWhatIsWrong) {
    // shape is what the program declares for z; the slice is expected to be refused, so no values
    // are given.
    auto slice = [](Bounds bounds, Shape shape) {
        return [=](BundleBuilder& b) {
            auto arguments = boundArguments(b, bounds);
            arguments.emplace_back("x", b.input("x", F32, {3, 4}));
            b.output(b.op("slice_by_index", arguments, {"z", F32, shape}));
        };
    };
    // A case names the operation and the text its fault must carry, with the axis and the numbers
    // involved. An index of 3 is one past a squeezed axis of 3 elements, whereas as an ordinary
    // end it would be clamped.
    expectFaults({
        {"stride 0", slice({{0, 0}, {3, 4}, {1, 0}}, {3, 4}), kPositions, "slice_by_index", "the stride of axis 1 is 0"},
        {"squeezed past the end", slice({{3, 0}, {4, 4}, {}, {}, {}, {1, 0}}, {4}), kPositions, "slice_by_index",
         "axis 0 is squeezed at 3, outside its 3 elements"},
        {"bounds for one axis", slice({{0}, {3}}, {3, 4}), kPositions, "slice_by_index", "begin needs one value per axis of x, 2"},
        {"begin is required", [](BundleBuilder& b) {
             // Put together by hand because boundArguments adds begin in every case.
             auto x = b.input("x", F32, {3, 4});
             b.output(b.op("slice_by_index", {{"x", x}, {"end", b.integers("end", {1, 1})}}, {"z", F32, {1, 1}}));
         }, kPositions, "slice_by_index", "the argument begin is missing"},
        {"size past the end", [](BundleBuilder& b) {
             auto x = b.input("x", F32, {3, 4});
             b.output(b.op("slice_by_size", {{"x", x}, {"begin", b.integers("begin", {2, 0})}, {"size", b.integers("size", {2, 1})}},
                           {"z", F32, {2, 1}}));
         }, kPositions, "slice_by_size", "begin 2 and size 2 leave axis 0 of [3, 4]"},
        {"update of another shape", [](BundleBuilder& b) {
             // The squeezed row has shape [4] and update [1, 4]: the element counts agree, so a
             // check of the count alone would let this through.
             auto arguments = boundArguments(b, {{1, 0}, {2, 4}, {}, {}, {}, {1, 0}});
             arguments.emplace_back("x", b.input("x", F32, {3, 4}));
             arguments.emplace_back("update", b.constant("update", F32, {1, 4}, {1, 2, 3, 4}));
             b.output(b.op("slice_update", arguments, {"z", F32, {3, 4}}));
         }, kPositions, "slice_update", "update has shape [1, 4], the slice [4]"},
        {"update of another type", [](BundleBuilder& b) {
             // Slice and update are both [1, 1], which leaves the element type as the one
             // mismatch.
             auto arguments = boundArguments(b, {{0, 0}, {1, 1}});
             arguments.emplace_back("x", b.input("x", F32, {3, 4}));
             arguments.emplace_back("update", b.constant("update", I32, {1, 1}, {1}));
             b.output(b.op("slice_update", arguments, {"z", F32, {3, 4}}));
         }, kPositions, "slice_update", "update is int32, x is fp32"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
