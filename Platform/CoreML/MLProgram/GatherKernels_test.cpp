/*
 * Runs the gather, gather_along_axis and gather_nd operations on small programs and compares them
 * with plain index arithmetic done here. Each case pairs a lambda that builds the program with the
 * inputs, shape and values expected of it; the helpers compute those expectations before the
 * program is built, one output coordinate at a time. Because x holds 100 plus the flat position, a
 * wrong element shows which position was read. A separate test keeps tables in compact storage,
 * and the last one checks the operation name and message of each fault.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// x [2, 3, 4] = 100, 101, ...: distinct from every index.
const Shape kX{2, 3, 4};
// Element [i, j, k] is 100 + 12i + 4j + k, so [1, 2, 2] holds 122.
std::vector<double> xValues() { return iota(24, 100); }

// Values are in row-major order; an empty shape with one value is a scalar index.
struct Indices {
    Shape shape;
    std::vector<std::int32_t> values;
};

// Adds the extent once and checks no range: on an axis of 4, -4 becomes 0 and -1 becomes 3. Cases
// that expect results must therefore keep indices within [-extent, extent).
std::int64_t wrapped(std::int64_t index, std::int64_t extent) { return index < 0 ? index + extent : index; }

// The gathered axis gives way to the index axes left after the batch ones. Axis 2 with one batch
// axis and indices [2, 3] gives [2, 3] + [3] = [2, 3, 3]; a scalar index on axis 1 gives [2, 4].
// The batch count must not exceed the axis, since the batch axes are taken from x's leading ones.
Shape gatherShape(std::size_t axis, std::size_t batch, const Shape& indices) {
    Shape shape(kX.begin(), kX.begin() + static_cast<std::ptrdiff_t>(axis));
    shape.insert(shape.end(), indices.begin() + static_cast<std::ptrdiff_t>(batch), indices.end());
    shape.insert(shape.end(), kX.begin() + static_cast<std::ptrdiff_t>(axis) + 1, kX.end());
    return shape;
}

// out[x[:axis], i[batch:], x[axis+1:]] = x[..., indices[out[:batch], i], ...].
std::vector<double> referenceGather(std::size_t axis, std::size_t batch, const Indices& indices) {
    const auto x = xValues();
    const Shape shape = gatherShape(axis, batch, indices.shape);
    // How many output axes come from indices. It is 0 for a scalar, whose lookup position then
    // stays empty, so every output element uses the one index.
    const std::size_t picked = indices.shape.size() - batch;
    std::vector<double> out;
    for (std::size_t o = 0; o < elementCount(shape); ++o) {
        const auto at = indexOf(o, shape);
        // The position in indices: the batch coordinates, then the output's coordinates from the
        // axis on. For axis 2, one batch axis and indices [2, 3] = 3, 0, 1, 2, 2, 0, output [1, 2,
        // 0] looks up [1, 0], which holds 2.
        std::vector<std::int64_t> where(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(batch));
        where.insert(where.end(), at.begin() + static_cast<std::ptrdiff_t>(axis), at.begin() + static_cast<std::ptrdiff_t>(axis + picked));
        // The position in x keeps the output's coordinates before the axis, takes the looked-up
        // index on it, and resumes after the picked axes. The same example reads x[1, 2, 2], which
        // is 122.
        std::vector<std::int64_t> from(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(axis));
        from.push_back(wrapped(indices.values[flatOf(where, indices.shape)], kX[axis]));
        from.insert(from.end(), at.begin() + static_cast<std::ptrdiff_t>(axis + picked), at.end());
        out.push_back(x[flatOf(from, kX)]);
    }
    return out;
}

// The builder takes constants as doubles, which hold every 32-bit integer exactly.
std::string indexConstant(BundleBuilder& b, const Indices& indices) {
    return b.constant("indices", I32, indices.shape, std::vector<double>(indices.values.begin(), indices.values.end()));
}

// An absent batch or validate leaves the argument out of the program, so the operation's own
// default is exercised; the expected values then assume no batch axes.
ResultCase gatherCase(const std::string& name, std::int64_t axis, Indices indices, std::optional<std::int64_t> batch = std::nullopt,
                      std::optional<bool> validate = std::nullopt) {
    // The reference needs the axis counted from the front, so -1 becomes 2. The program still
    // receives the axis as given, which leaves the wrapping of negative axes to the operation
    // under test.
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 3 : axis);
    const Shape shape = gatherShape(position, batch.value_or(0), indices.shape);
    // Captures by value, because the builder runs after this function's arguments are gone.
    return {name, [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, indices)}, {"axis", b.integer("axis", axis)}};
                if (batch) arguments.emplace_back("batch_dims", b.integer("batch_dims", *batch));
                if (validate) arguments.emplace_back("validate_indices", b.flag("validate", *validate));
                b.output(b.op("gather", arguments, {"z", F32, shape}));
            },
            {{"x", floatTensor(kX, xValues())}}, shape, referenceGather(position, batch.value_or(0), indices)};
}

TEST(GatherKernels, GatherTakesSlicesAlongAnAxis) {
    expectResults({
        gatherCase("rows", 0, {{2}, {1, 0}}),
        gatherCase("columns by a matrix of indices", 2, {{2, 2}, {3, 0, 1, 1}}),
        gatherCase("a scalar index drops the axis", 1, {{}, {2}}),
        gatherCase("negative indices count from the end", -1, {{3}, {-1, -4, 2}}),
        gatherCase("validated indices", 1, {{2}, {2, 0}}, 0, true),
        gatherCase("one batch axis", 1, {{2, 2}, {2, 0, 1, 1}}, 1),
        gatherCase("one batch axis, gathering further in", 2, {{2, 3}, {3, 0, 1, 2, 2, 0}}, 1),
        gatherCase("two batch axes", 2, {{2, 3, 1}, {0, 1, 2, 3, 3, 0}}, 2),
        {"integers stay exact", [](BundleBuilder& b) {
             // 16777217 is 2^24 + 1, the first positive integer a float32 cannot hold. A kernel
             // passing integers through floats would return 16777216 here.
             b.output(b.op("gather", {{"x", b.integers("x", {16777217, -16777219, 3})}, {"indices", b.integers("i", {1, 0})}},
                           {"z", I32, {2}}));
         }, {}, {2}, {-16777219, 16777217}},
    });
}

// A table kept at a byte an element (an embedding's) gives the picked slices as the widened
// table would: row r of the quantized one is q · (r + 1) / 2 with whole q and max |q| 127 (so
// int8 per row holds it exactly); the palettized one has four distinct values.
TEST(GatherKernels, GatherReadsACompactTableWhereItLies) {
    const Shape table{3, 4};
    const std::vector<float> q{127, -3, 0, 64, -127, 1, 2, 3, 5, 6, 127, -100};
    std::vector<float> quantizable;
    // i / 4 is the row, so the rows step by 0.5, 1 and 1.5. All products are multiples of a half
    // no larger than 190.5, which float16 also holds exactly, so the float16 case can expect the
    // same values.
    for (std::size_t i = 0; i < q.size(); ++i) quantizable.push_back(q[i] * 0.5f * float(i / 4 + 1));
    const std::vector<float> palette{0.5f, -1, 2, 0.5f, 4, 4, -1, 2, 0.5f, 2, 4, -1};
    // Written for a table of four columns and three rows. On axis 1 the rows stay in the outer
    // loop, which keeps the output in row-major order. Indices are used as they are, so they must
    // not be negative here.
    const auto pick = [&](const std::vector<float>& x, std::size_t axis, const std::vector<std::int32_t>& indices) {
        std::vector<double> out;
        if (axis == 0)
            for (auto row : indices)
                for (std::size_t c = 0; c < 4; ++c) out.push_back(x[std::size_t(row) * 4 + c]);
        else
            for (std::size_t r = 0; r < 3; ++r)
                for (auto column : indices) out.push_back(x[r * 4 + std::size_t(column)]);
        return out;
    };
    // The expected values come from the float table, never from the compact form, so an error in
    // reading the stored bytes cannot hide in the expectation.
    const auto gatherOf = [&](const std::string& name, bool palettized, DataType type, std::int64_t axis,
                              std::vector<std::int32_t> indices) {
        const std::vector<float>& x = palettized ? palette : quantizable;
        const Shape shape = axis == 0 ? Shape{std::int64_t(indices.size()), 4} : Shape{3, std::int64_t(indices.size())};
        // Capturing by value copies the table that the reference x names, so the case keeps its
        // own data once this lambda has returned.
        return ResultCase{name, [=](BundleBuilder& b) {
                              const std::string w = palettized ? b.palettizedWeight("w", type, table, x, 2)
                                                               : b.affineWeight("w", type, table, x, 0);
                              const std::vector<double> i(indices.begin(), indices.end());
                              b.output(b.op("gather", {{"x", w}, {"indices", b.constant("i", I32, {std::int64_t(indices.size())}, i)},
                                                       {"axis", b.integer("axis", axis)}},
                                            {"z", type, shape}));
                          },
                          {}, shape, pick(x, std::size_t(axis), indices)};
    };
    // The row picks are out of order, and one repeats. The columns case, picking 3 then 0, expects
    // 32, 63.5, then 3, -127, then -150, 7.5: each output row needs its own scale, so one scale
    // for the whole slice would fail.
    expectResults({
        gatherOf("int8 rows", false, F32, 0, {2, 0, 2}),
        gatherOf("int8 rows of a float16 table", false, DataType::float16, 0, {1, 2}),
        gatherOf("int8 columns, across the rows' scales", false, F32, 1, {3, 0}),
        gatherOf("palettized rows", true, F32, 0, {1, 0}),
    });
}

// out[i] = x[i with axis replaced by indices[i]]; indices have x's shape but along axis.
ResultCase alongAxisCase(const std::string& name, std::int64_t axis, Indices indices) {
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 3 : axis);
    const auto x = xValues();
    std::vector<double> expected;
    for (std::size_t i = 0; i < indices.values.size(); ++i) {
        auto at = indexOf(i, indices.shape);
        // Only the coordinate on the axis changes. In the first-axis case the index at [0, 0, 0]
        // is 1, so the output there is x[1, 0, 0] = 112. The output has the shape of indices,
        // whose extent on the axis may be smaller or larger than x's.
        at[position] = wrapped(indices.values[i], kX[position]);
        expected.push_back(x[flatOf(at, kX)]);
    }
    return {name, [=](BundleBuilder& b) {
                b.output(b.op("gather_along_axis", {{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, indices)}, {"axis", b.integer("axis", axis)}},
                              {"z", F32, indices.shape}));
            },
            {{"x", floatTensor(kX, xValues())}}, indices.shape, expected};
}

// Tuples of `depth` on the last axis of indices, after `batch` batch axes, pick slices of x.
ResultCase ndCase(const std::string& name, Indices indices, std::size_t batch = 0) {
    const auto x = xValues();
    const auto depth = static_cast<std::size_t>(indices.shape.back());
    // Each tuple is replaced by the slice it picks, which spans the axes of x that neither batch
    // nor tuple fixes. Indices [2, 2] without batch give [2] + [4]; indices [3, 1] give [3] + [3,
    // 4].
    Shape shape(indices.shape.begin(), indices.shape.end() - 1);
    shape.insert(shape.end(), kX.begin() + static_cast<std::ptrdiff_t>(batch + depth), kX.end());
    std::vector<double> expected;
    for (std::size_t o = 0; o < elementCount(shape); ++o) {
        const auto at = indexOf(o, shape);
        const std::size_t lead = indices.shape.size() - 1;
        std::vector<std::int64_t> tupleAt(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(lead));
        // Batch axes are shared: the same leading coordinates select the tuple and the part of x
        // it indexes. With one batch axis and indices [2, 2, 1] = 2, 0, 1, 1, output [0, 0, 3]
        // reads tuple (2), hence x[0, 2, 3] = 111.
        std::vector<std::int64_t> from(at.begin(), at.begin() + static_cast<std::ptrdiff_t>(batch));
        for (std::size_t j = 0; j < depth; ++j) {
            // A fresh copy for each component, since the tuple's position must stay without its
            // last coordinate for the next one.
            auto component = tupleAt;
            component.push_back(static_cast<std::int64_t>(j));
            // Component j indexes the axis j places after the batch axes, so a negative one wraps
            // by that axis's extent.
            from.push_back(wrapped(indices.values[flatOf(component, indices.shape)], kX[batch + j]));
        }
        from.insert(from.end(), at.begin() + static_cast<std::ptrdiff_t>(lead), at.end());
        expected.push_back(x[flatOf(from, kX)]);
    }
    return {name, [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, indices)}};
                // With no batch axes the argument is left out, which covers the operation's
                // default.
                if (batch) arguments.emplace_back("batch_dims", b.integer("batch_dims", static_cast<std::int64_t>(batch)));
                b.output(b.op("gather_nd", arguments, {"z", F32, shape}));
            },
            {{"x", floatTensor(kX, xValues())}}, shape, expected};
}

TEST(GatherKernels, GatherAlongAxisAndGatherNd) {
    expectResults({
        alongAxisCase("along the first axis", 0, {{1, 3, 4}, {1, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0}}),
        alongAxisCase("along the last axis, fewer picks", -1, {{2, 3, 2}, {3, 0, 1, 1, 2, 0, 0, 3, 3, 3, 1, 2}}),
        alongAxisCase("more picks than the axis, negative ones", 1, {{2, 5, 4}, {2, -1, 0, 1, 1, 1, 2, 0, 0, -3, 1, 2, 2, 2, 2, 2, 0, 1, 0, 1,
                                                                                   1, 0, 0, 0, 2, 2, 1, 0, -2, 0, 1, 1, 0, 2, 2, 2, 1, 1, 1, 1}}),
        ndCase("element tuples", {{2, 1, 3}, {1, 2, 3, 0, 1, 0}}),
        ndCase("row tuples", {{2, 2}, {1, 0, 0, 2}}),
        ndCase("matrix tuples, negative ones", {{3, 1}, {1, -2, 0}}),
        ndCase("one batch axis", {{2, 2, 1}, {2, 0, 1, 1}}, 1),
        ndCase("one batch axis, element tuples", {{2, 3, 2}, {0, 3, 1, 1, 2, 2, 1, 0, 0, 0, 2, 3}}, 1),
    });
}

TEST(GatherKernels, FaultsNameTheOperationAndWhatIsWrong) {
    const Inputs x{{"x", floatTensor(kX, xValues())}};
    // The extra arguments come through a plain function pointer, so the lambdas passed for it must
    // capture nothing.
    auto gather = [](std::int64_t axis, Indices indices, Shape shape, std::vector<Arg> (*extra)(BundleBuilder&) = nullptr) {
        return [=](BundleBuilder& b) {
            std::vector<Arg> arguments{{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, indices)}, {"axis", b.integer("axis", axis)}};
            if (extra)
                for (auto& argument : extra(b)) arguments.push_back(argument);
            b.output(b.op("gather", arguments, {"z", F32, shape}));
        };
    };
    // An index of -1 on an axis of 3 would otherwise mean 2; this flag is what makes it a fault.
    auto validated = [](BundleBuilder& b) { return std::vector<Arg>{{"validate_indices", b.flag("validate", true)}}; };
    auto batchOfTwo = [](BundleBuilder& b) { return std::vector<Arg>{{"batch_dims", b.integer("batch_dims", 2)}}; };
    auto batchOfOne = [](BundleBuilder& b) { return std::vector<Arg>{{"batch_dims", b.integer("batch_dims", 1)}}; };
    // Messages quote the index as the program wrote it: -4 on an axis of 3 is reported as -4, not
    // as the -1 left after one wrap.
    expectFaults({
        {"an index past the axis", gather(2, {{1}, {4}}, {2, 3, 1}), x, "gather", "index 4 is outside an axis of 4"},
        {"an index before the axis", gather(1, {{1}, {-4}}, {2, 1, 4}), x, "gather", "index -4 is outside an axis of 3"},
        {"a negative index when validated", gather(1, {{1}, {-1}}, {2, 1, 4}, validated), x, "gather", "index -1 is outside an axis of 3"},
        {"more batch axes than the axis", gather(1, {{2, 3}, {0, 0, 0, 0, 0, 0}}, {2, 3, 4}, batchOfTwo), x, "gather",
         "batch_dims 2 is outside [0, 1]"},
        {"unlike batch axes", gather(1, {{3, 1}, {0, 0, 0}}, {3, 1, 4}, batchOfOne), x, "gather",
         "the batch dimensions of x [2, 3, 4] and indices [3, 1] differ"},
        {"real indices", [](BundleBuilder& b) {
             // The index 0 would be in range, so the element type is the one thing to object to.
             b.output(b.op("gather", {{"x", b.input("x", F32, kX)}, {"indices", b.constant("i", F32, {1}, {0})}}, {"z", F32, {1, 3, 4}}));
         }, x, "gather", "indices must be integers, not fp32"},
        {"indices of another shape along an axis", [](BundleBuilder& b) {
             // All indices are 0 and thus valid; the fault is the middle extent, 2 against x's 3,
             // on an axis that is not gathered.
             b.output(b.op("gather_along_axis", {{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, {{2, 2, 4}, std::vector<std::int32_t>(16)})},
                                                 {"axis", b.integer("axis", 0)}},
                           {"z", F32, {2, 2, 4}}));
         }, x, "gather_along_axis", "indices [2, 2, 4] must have the shape of x [2, 3, 4] but along axis 0"},
        {"an index past the axis along it", [](BundleBuilder& b) {
             std::vector<std::int32_t> picks(12, 0);
             // A single bad pick in the middle, at [0, 1, 1], shows that checking the first index
             // alone is not enough.
             picks[5] = 2;
             b.output(b.op("gather_along_axis", {{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, {{1, 3, 4}, picks})},
                                                 {"axis", b.integer("axis", 0)}},
                           {"z", F32, {1, 3, 4}}));
         }, x, "gather_along_axis", "index 2 is outside an axis of 2"},
        {"tuples longer than x's axes", [](BundleBuilder& b) {
             b.output(b.op("gather_nd", {{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, {{1, 4}, {0, 0, 0, 0}})}}, {"z", F32, {1}}));
         }, x, "gather_nd", "index tuples of 4 after 0 batch dimensions do not fit x of rank 3"},
        {"a tuple past an axis", [](BundleBuilder& b) {
             // The first component, 1, fits its axis of 2; the second, 3, does not fit an axis of
             // 3. Each component is held to its own axis.
             b.output(b.op("gather_nd", {{"x", b.input("x", F32, kX)}, {"indices", indexConstant(b, {{1, 2}, {1, 3}})}}, {"z", F32, {1, 4}}));
         }, x, "gather_nd", "index 3 is outside an axis of 3"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
