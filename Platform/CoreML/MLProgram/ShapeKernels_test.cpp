/*
 * Checks the operations that rearrange elements or report shapes: reshape, reshape_like, concat,
 * stack, shape, split and tile. Small helpers turn shapes and arguments into functions that build
 * a program, and each test lists its cases for expectResults or expectFaults. Most inputs count
 * upwards, so an element's value tells where it came from and a misplaced one shows in the
 * comparison. Fault cases name the operation and the message expected from it.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::BundleBuilder;
using mlbundle::DataType;

// reshape of x (0, 1, 2, ... in `from`) by `shape`: the elements keep their order.
ResultCase reshapeCase(const std::string& name, Shape from, std::vector<std::int64_t> shape, Shape to) {
    const std::size_t count = elementCount(from);
    // The builder function runs after this helper has returned, so it captures its arguments by
    // copy.
    return {name, [=](BundleBuilder& b) {
                auto x = b.input("x", F32, from);
                b.output(b.op("reshape", {{"x", x}, {"shape", b.integers("shape", shape)}}, {"z", F32, to}));
            },
            {{"x", floatTensor(from, iota(count))}}, to, iota(count)};
}

TEST(ShapeKernels, ReshapeCopiesZerosFromTheRightAndInfersMinusOne) {
    expectResults({
        reshapeCase("every axis kept", {2, 3, 4}, {0, 0, 0}, {2, 3, 4}),
        reshapeCase("0 keeps the first axis, -1 takes the rest", {2, 3, 4}, {0, -1, 0}, {2, 3, 4}),
        // A shorter shape's 0s pair with the input's last axes: [0, -1] keeps 3, not 2, and
        // [6, 0] keeps 4.
        reshapeCase("0 then -1 counted from the right", {2, 3, 4}, {0, -1}, {3, 8}),
        reshapeCase("0 counted from the right", {2, 3, 4}, {6, 0}, {6, 4}),
        // A longer one's leading 0 has no axis to copy and becomes 1.
        reshapeCase("0 beyond the input's rank is 1", {2, 5}, {1, 0, -1, 0}, {1, 1, 2, 5}),
        reshapeCase("-1 alone flattens", {2, 3, 4}, {-1}, {24}),
    });
}

// One piece of reshape_like's shape: ref_tensors[i].shape[begin:end], or [begin:] with the mask.
struct ShapePiece {
    Shape reference;
    // Bounds may be negative, counting from the end of the reference's shape. With endMask set,
    // end has no say, and the cases pass 0 for it.
    std::int64_t begin, end;
    bool endMask;
};

// reshape_like of x (0, 1, 2, ... in `from`) to the shape the pieces join to.
Description reshapeLike(Shape from, std::vector<ShapePiece> pieces, Shape declared) {
    return [=](BundleBuilder& b) {
        std::vector<std::string> references, begins, ends, masks;
        // Entry i of the four lists describes piece i, so all four grow together. The number in
        // each name keeps the values of different pieces apart.
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const std::string n = std::to_string(i);
            references.push_back(b.input("r" + n, F32, pieces[i].reference));
            begins.push_back(b.integer("b" + n, pieces[i].begin));
            ends.push_back(b.integer("e" + n, pieces[i].end));
            masks.push_back(b.flag("m" + n, pieces[i].endMask));
        }
        b.output(b.op("reshape_like", {{"x", b.input("x", F32, from)}, {"ref_tensors", references}, {"begins", begins}, {"ends", ends},
                                       {"end_masks", masks}},
                      {"z", F32, declared}));
    };
}

Inputs reshapeLikeInputs(Shape from, const std::vector<ShapePiece>& pieces) {
    Inputs inputs{{"x", floatTensor(from, iota(elementCount(from)))}};
    // The names must match those reshapeLike gives its references. The tensors are filled with
    // zeros because only their shapes matter to the operation.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        inputs.emplace("r" + std::to_string(i), floatTensor(pieces[i].reference, std::vector<double>(elementCount(pieces[i].reference))));
    return inputs;
}

TEST(ShapeKernels, ReshapeLikeJoinsPiecesOfReferenceShapes) {
    // Names each case's shapes once, since they are needed for the program, the inputs and the
    // expectation alike.
    struct Case {
        const char* name;
        Shape from;
        std::vector<ShapePiece> pieces;
        Shape to;
    };
    // In the second case -2 of a rank 3 shape is axis 1, so [7, 4, 6] yields [4, 6]. In the third,
    // end 9 stops at rank 2. In the fourth, begin and end are both 1, so the first piece adds no
    // axis and [12] comes from the second alone.
    const std::vector<Case> cases{
        // The definition's example: [2, 3, 4][0:2] and [1, 5, 6][1:].
        {"the definition's example", {180}, {{{2, 3, 4}, 0, 2, false}, {{1, 5, 6}, 1, 0, true}}, {2, 3, 5, 6}},
        {"bounds counted from the end", {4, 6}, {{{7, 4, 6}, -2, 3, false}}, {4, 6}},
        {"an end past the rank stops at it", {12}, {{{3, 4}, 0, 9, false}}, {3, 4}},
        {"an empty piece", {12}, {{{5}, 1, 1, false}, {{12}, 0, 1, false}}, {12}},
    };
    std::vector<ResultCase> results;
    // The expected values equal the input's, as only the shape may change.
    for (const auto& c : cases)
        results.push_back({c.name, reshapeLike(c.from, c.pieces, c.to), reshapeLikeInputs(c.from, c.pieces), c.to, iota(elementCount(c.from))});
    expectResults(results);
}

// a = [[1, 2], [3, 4]], b = [[5, 6], [7, 8]].
Description pairOperation(const std::string& type, std::int64_t axis, Shape shape, std::optional<bool> interleave = std::nullopt) {
    return [=](BundleBuilder& b) {
        auto a = b.constant("a", F32, {2, 2}, {1, 2, 3, 4});
        // Named c because b is the builder here.
        auto c = b.constant("c", F32, {2, 2}, {5, 6, 7, 8});
        std::vector<mlbundle::Arg> arguments{{"values", std::vector<std::string>{a, c}}, {"axis", b.integer("axis", axis)}};
        // Added only on request, so the stack cases, which pass nothing for it, build an operation
        // without this argument.
        if (interleave) arguments.emplace_back("interleave", b.flag("interleave", *interleave));
        b.output(b.op(type, arguments, {"z", F32, shape}));
    };
}

TEST(ShapeKernels, ConcatAndStackJoinValues) {
    // Stack counts its axis in the result, which has one axis more than the values: for two [2, 2]
    // values, -1 is the new third axis, and each value of a is followed by its partner from c.
    expectResults({
        {"concat rows", pairOperation("concat", 0, {4, 2}, false), {}, {4, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"concat rows interleaved", pairOperation("concat", 0, {4, 2}, true), {}, {4, 2}, {1, 2, 5, 6, 3, 4, 7, 8}},
        {"concat columns interleaved", pairOperation("concat", -1, {2, 4}, true), {}, {2, 4}, {1, 5, 2, 6, 3, 7, 4, 8}},
        {"concat scalars", [](BundleBuilder& b) {
             auto values = std::vector<std::string>{b.real("p", 1), b.real("q", 2), b.real("r", 3)};
             b.output(b.op("concat", {{"values", values}, {"axis", b.integer("axis", 0)}}, {"z", F32, {3}}));
         }, {}, {3}, {1, 2, 3}},
        {"stack on a new first axis", pairOperation("stack", 0, {2, 2, 2}), {}, {2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"stack on a new middle axis", pairOperation("stack", 1, {2, 2, 2}), {}, {2, 2, 2}, {1, 2, 5, 6, 3, 4, 7, 8}},
        {"stack on a new last axis", pairOperation("stack", -1, {2, 2, 2}), {}, {2, 2, 2}, {1, 5, 2, 6, 3, 7, 4, 8}},
        {"stack integers exactly", [](BundleBuilder& b) {
             // The values travel as doubles in the expectation, which hold every int32 exactly,
             // whereas float32 would round 16777217 and 2147483647.
             auto values = std::vector<std::string>{b.integers("p", {16777217, -5}), b.integers("q", {2147483647, 7})};
             b.output(b.op("stack", {{"values", values}, {"axis", b.integer("axis", 1)}}, {"z", I32, {2, 2}}));
         }, {}, {2, 2}, {16777217, 2147483647, -5, 7}},
    });
}

TEST(ShapeKernels, ShapeSplitAndTile) {
    // x [2, 3] = 1..6; tiled by reps: out[i][j] = x[i % 2][j % 3].
    auto tiled = [](std::vector<std::int64_t> reps) {
        // For reps 3 and 2 the result is [6, 6], and element (4, 5) is 1 + 3 * (4 % 2) + 5 % 3 =
        // 3, the last value of x's first row.
        const Shape shape{2 * reps[0], 3 * reps[1]};
        std::vector<double> expected;
        for (std::int64_t i = 0; i < shape[0]; ++i)
            for (std::int64_t j = 0; j < shape[1]; ++j) expected.push_back(1 + 3 * (i % 2) + j % 3);
        return ResultCase{"tile by " + std::to_string(reps[0]) + ", " + std::to_string(reps[1]), [=](BundleBuilder& b) {
                              auto x = b.input("x", F32, {2, 3});
                              b.output(b.op("tile", {{"x", x}, {"reps", b.integers("reps", reps)}}, {"z", F32, shape}));
                          },
                          {{"x", floatTensor({2, 3}, iota(6, 1))}}, shape, expected};
    };
    expectResults({
        {"shape", [](BundleBuilder& b) {
             b.output(b.op("shape", {{"x", b.input("x", F32, {2, 3, 4})}}, {"z", I32, {3}}));
         }, {{"x", floatTensor({2, 3, 4}, iota(24))}}, {3}, {2, 3, 4}},
        {"shape of a scalar", [](BundleBuilder& b) {
             // A scalar has no axes, so its shape is a vector of length 0 and the expected values
             // are empty.
             b.output(b.op("shape", {{"x", b.real("x", 1)}}, {"z", I32, {0}}));
         }, {}, {0}, {}},
        {"split by sizes and count", [](BundleBuilder& b) {
             auto x = b.input("x", F32, {2, 3});
             // The [1] takes the second output, z. The rows of x are 1 2 3 and 4 5 6, so the two
             // columns after the first give 2, 3, 5, 6.
             b.output(b.op("split", {{"x", x}, {"split_sizes", b.integers("sizes", {1, 2})}, {"num_splits", b.integer("n", 2)},
                                     {"axis", b.integer("axis", 1)}},
                           std::vector<mlbundle::Output>{{"left", F32, {2, 1}}, {"z", F32, {2, 2}}})[1]);
         }, {{"x", floatTensor({2, 3}, iota(6, 1))}}, {2, 2}, {2, 3, 5, 6}},
        tiled({1, 1}),
        tiled({2, 1}),
        tiled({1, 3}),
        tiled({3, 2}),
    });
}

TEST(ShapeKernels, FaultsNameTheOperationAndWhatIsWrong) {
    // Returns a builder function, so each fault case below needs only the requested shape and the
    // one the program declares.
    auto reshapeTo = [](std::vector<std::int64_t> shape, Shape declared) {
        return [=](BundleBuilder& b) {
            auto x = b.input("x", F32, {2, 3, 4});
            b.output(b.op("reshape", {{"x", x}, {"shape", b.integers("shape", shape)}}, {"z", F32, declared}));
        };
    };
    const Inputs x{{"x", floatTensor({2, 3, 4}, iota(24))}};
    // The reshape cases fail on x's 24 elements: 5 does not divide 24, and [5, 5] asks for 25. In
    // the stack case the result has rank 3, so 2 is the last axis and 3 lies just past it.
    expectFaults({
        {"two -1", reshapeTo({0, -1, -1}, {2, 3, 4}), x, "reshape", "only one dimension may be -1"},
        {"nothing to infer from", reshapeTo({5, -1}, {5, 5}), x, "reshape", "cannot infer a dimension of [5, -1]"},
        {"another count", reshapeTo({5, 5}, {5, 5}), x, "reshape", "cannot reshape [2, 3, 4] to [5, 5]"},
        {"reshape_like to another count", reshapeLike({2, 3, 4}, {{{5, 5}, 0, 2, false}}, {5, 5}),
         reshapeLikeInputs({2, 3, 4}, {{{5, 5}, 0, 2, false}}), "reshape_like", "cannot reshape [2, 3, 4] to [5, 5]"},
        {"reshape_like with fewer bounds than references", [](BundleBuilder& b) {
             // Two references but one entry in each of the other lists, which is where the 2, 1, 1
             // and 1 in the message come from.
             auto x = b.input("x", F32, {2, 3, 4});
             b.output(b.op("reshape_like", {{"x", x}, {"ref_tensors", std::vector<std::string>{x, x}}, {"begins", std::vector<std::string>{b.integer("b", 0)}},
                                            {"ends", std::vector<std::string>{b.integer("e", 0)}}, {"end_masks", std::vector<std::string>{b.flag("m", true)}}},
                           {"z", F32, {2, 3, 4}}));
         }, x, "reshape_like", "ref_tensors, begins, ends and end_masks hold 2, 1, 1 and 1 values"},
        {"reshape_like with a real bound", [](BundleBuilder& b) {
             // The bound is 0 either way; only its type differs from a valid one.
             auto x = b.input("x", F32, {2, 3, 4});
             b.output(b.op("reshape_like", {{"x", x}, {"ref_tensors", std::vector<std::string>{x}}, {"begins", std::vector<std::string>{b.real("b", 0)}},
                                            {"ends", std::vector<std::string>{b.integer("e", 0)}}, {"end_masks", std::vector<std::string>{b.flag("m", true)}}},
                           {"z", F32, {2, 3, 4}}));
         }, x, "reshape_like", "begins must hold int32 scalars, not fp32 []"},
        {"interleaving unlike values", [](BundleBuilder& b) {
             // These shapes would join along axis 0 into [3, 2] without interleaving, so the fault
             // is due to that flag alone.
             auto values = std::vector<std::string>{b.constant("a", F32, {1, 2}, {1, 2}), b.constant("c", F32, {2, 2}, {1, 2, 3, 4})};
             b.output(b.op("concat", {{"values", values}, {"axis", b.integer("axis", 0)}, {"interleave", b.flag("i", true)}},
                           {"z", F32, {3, 2}}));
         }, {}, "concat", "shapes [1, 2] and [2, 2] differ, and interleaved values must be alike"},
        {"stacking unlike values", [](BundleBuilder& b) {
             // Both values hold two elements and differ only in shape, so comparing element counts
             // would not be enough to refuse them.
             auto values = std::vector<std::string>{b.constant("a", F32, {2}, {1, 2}), b.constant("c", F32, {1, 2}, {1, 2})};
             b.output(b.op("stack", {{"values", values}, {"axis", b.integer("axis", 0)}}, {"z", F32, {2, 2}}));
         }, {}, "stack", "shapes [2] and [1, 2] differ"},
        {"stacking past the last new axis", pairOperation("stack", 3, {2, 2, 2}), {}, "stack", "axis 3 is outside a tensor of rank 3"},
        {"split count and sizes disagree", [](BundleBuilder& b) {
             // The sizes 1 and 2 add up to the axis's 3 and match the two declared outputs,
             // leaving the count of 3 as the only thing at odds.
             auto x = b.input("x", F32, {2, 3, 4});
             b.output(b.op("split", {{"x", x}, {"split_sizes", b.integers("sizes", {1, 2})}, {"num_splits", b.integer("n", 3)},
                                     {"axis", b.integer("axis", 1)}},
                           std::vector<mlbundle::Output>{{"z", F32, {2, 1, 4}}, {"right", F32, {2, 2, 4}}})[0]);
         }, x, "split", "num_splits is 3, split_sizes names 2 parts"},
        {"tiling zero times", [](BundleBuilder& b) {
             // The 0 stands between two valid counts, so every entry has to be checked, not just
             // the first.
             auto x = b.input("x", F32, {2, 3, 4});
             b.output(b.op("tile", {{"x", x}, {"reps", b.integers("reps", {1, 0, 1})}}, {"z", F32, {2, 0, 4}}));
         }, x, "tile", "reps must be positive, not 0"},
        {"reps for too few axes", [](BundleBuilder& b) {
             // Two counts for three axes; the message quotes x's shape so that the reader can see
             // how many were needed.
             auto x = b.input("x", F32, {2, 3, 4});
             b.output(b.op("tile", {{"x", x}, {"reps", b.integers("reps", {2, 2})}}, {"z", F32, {4, 6, 4}}));
         }, x, "tile", "reps needs one count per axis of [2, 3, 4]"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
