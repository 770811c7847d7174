/*
 * Describes small programs of one argsort, non_zero or one_hot operation and hands them to
 * expectResults with their inputs and expected values, or to expectFaults with the operation and
 * message expected. Expected numbers come from plain reference functions or are written out by
 * hand. The case makers take optional arguments: an empty one is left out of the program, and the
 * expected values then assume the last axis, descending order, an on value of 1 and an off value
 * of 0. Their builder lambdas capture by value, as they run after the maker has returned.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// Unequal extents, so that mixing up the two axes changes the number and length of the lines.
const Shape kIndexingShape{3, 4};
// Ties and NaN in every line along either axis.
const std::vector<double> kValues{3, 1, 3, NAN, 2, 2, -1, 2, NAN, 0, 3, -1};

// The order of each line by repeated selection: the first remaining element that is best (NaN
// only once no number is left), so ties keep their index order.
std::vector<double> referenceArgsort(const std::vector<double>& values, const Shape& shape, std::size_t axis, bool ascending) {
    // The result holds positions along the axis, not flat indices. Row 0 of kValues, {3, 1, 3,
    // NaN}, gives {0, 2, 1, 3} descending and {1, 0, 2, 3} ascending: NaN comes last both ways.
    std::vector<double> out(values.size());
    // The extent along the axis divides here, so it must not be zero.
    const std::size_t lines = values.size() / static_cast<std::size_t>(shape[axis]);
    for (std::size_t line = 0; line < lines; ++line) {
        // The line's other coordinates: `line` counted over the shape without `axis`.
        Shape others = shape;
        others.erase(others.begin() + static_cast<std::ptrdiff_t>(axis));
        auto at = indexOf(line, others);
        // The zero is a placeholder that restores the full rank; value() and the write below set
        // the coordinate along the axis.
        at.insert(at.begin() + static_cast<std::ptrdiff_t>(axis), 0);
        auto value = [&](std::int64_t j) {
            at[axis] = j;
            return values[flatOf(at, shape)];
        };
        std::vector<bool> used(static_cast<std::size_t>(shape[axis]));
        for (std::int64_t rank = 0; rank < shape[axis]; ++rank) {
            std::int64_t best = -1;
            for (std::int64_t j = 0; j < shape[axis]; ++j) {
                if (used[static_cast<std::size_t>(j)]) continue;
                if (best < 0) { best = j; continue; }
                const double candidate = value(j), current = value(best);
                // Both comparisons are strict, so an equal candidate does not displace the earlier
                // index. A number displaces a NaN, while a NaN displaces nothing, not even another
                // NaN.
                const bool better = std::isnan(current) ? !std::isnan(candidate)
                                    : !std::isnan(candidate) && (ascending ? candidate < current : candidate > current);
                if (better) best = j;
            }
            used[static_cast<std::size_t>(best)] = true;
            // value() leaves this coordinate at the last element compared, so it has to be set to
            // the rank before the write.
            at[axis] = rank;
            out[flatOf(at, shape)] = static_cast<double>(best);
        }
    }
    return out;
}

// 0..4 over and over, and back down.
std::vector<double> manyTies() {
    std::vector<double> values;
    // As two lines of 40, the first repeats 0, 2, 4, 1, 3 and the second 0, 4, 3, 2, 1. Each value
    // thus occurs eight times in a line, and a sort that is not stable would show up as indices
    // out of order.
    for (int i = 0; i < 80; ++i) values.push_back(i < 40 ? i * 7 % 5 : (80 - i) % 5);
    return values;
}

ResultCase argsortCase(std::optional<std::int64_t> axis, std::optional<bool> ascending) {
    // Used for the case's name and the reference; the program itself gets an axis only if the
    // caller gave one.
    const std::int64_t along = axis.value_or(-1);
    return {"argsort axis " + std::to_string(along) + (ascending.value_or(false) ? " ascending" : " descending"),
            [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"x", b.input("x", F32, kIndexingShape)}};
                if (axis) arguments.emplace_back("axis", b.integer("axis", *axis));
                if (ascending) arguments.emplace_back("ascending", b.flag("ascending", *ascending));
                b.output(b.op("argsort", arguments, {"z", I32, kIndexingShape}));
            },
            {{"x", floatTensor(kIndexingShape, kValues)}}, kIndexingShape,
            referenceArgsort(kValues, kIndexingShape, static_cast<std::size_t>(along < 0 ? along + 2 : along), ascending.value_or(false))};
}

ResultCase nonZeroCase(const std::string& name, Shape shape, std::vector<double> values, std::vector<double> rows) {
    // Each row of the result has one index per dimension, so the rows found are the length of the
    // flat list over the rank: six numbers at rank 2 are three rows. The lower bound of 1 keeps a
    // rank of 0 from dividing by zero.
    const std::int64_t rank = static_cast<std::int64_t>(shape.size()), found = static_cast<std::int64_t>(rows.size()) / std::max<std::int64_t>(rank, 1);
    return {name, [=](BundleBuilder& b) {
                // The number of rows depends on the values, so the operation declares it flexible,
                // while the output below states the count this case expects. With nothing found
                // that is a shape of {0, rank}.
                auto where = b.op("non_zero", {{"x", b.input("x", F32, shape)}}, {"z", I32, {mlbundle::kFlexible, rank}});
                b.output(where, {found, rank});
            },
            {{"x", floatTensor(shape, values)}}, {found, rank}, rows};
}

TEST(IndexingKernels, ArgsortAndNonZero) {
    expectResults({
        argsortCase(std::nullopt, std::nullopt),
        argsortCase(-1, true),
        argsortCase(0, false),
        argsortCase(0, true),
        {"argsort keeps ties in index order in long lines", [](BundleBuilder& b) {
             b.output(b.op("argsort", {{"x", b.input("x", F32, {2, 40})}}, {"z", I32, {2, 40}}));
         }, {{"x", floatTensor({2, 40}, manyTies())}}, {2, 40}, referenceArgsort(manyTies(), {2, 40}, 1, false)},
        {"argsort of integers exactly", [](BundleBuilder& b) {
             // 16777217 has no float32 form and would round to 16777216, tying with the second
             // element. Sorting through floats would then give {0, 1, 2} instead of {1, 0, 2}.
             b.output(b.op("argsort", {{"x", b.integers("x", {16777217, 16777216, 16777218})}, {"ascending", b.flag("a", true)}},
                           {"z", I32, {3}}));
         }, {}, {3}, {1, 0, 2}},
        nonZeroCase("rows of indices, NaN counted", {2, 3}, {0, 1, 0, 2, 0, NAN}, {0, 1, 1, 0, 1, 2}),
        nonZeroCase("a vector", {4}, {0, -3, 0, 0.5}, {1, 3}),
        nonZeroCase("nothing found", {2, 2}, {0, 0, 0, 0}, {}),
    });
}

// out[..., d at axis, ...] = indices[...] == d ? on : off, d in [0, size).
std::vector<double> referenceOneHot(const Shape& shape, const std::vector<std::int32_t>& indices, std::size_t axis, std::int64_t size,
                                    double on, double off) {
    Shape out = shape;
    // The new axis goes before the dimension now at that position, or at the end if the position
    // equals the rank: {2, 3} with size 4 at axis 1 becomes {2, 4, 3}.
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(axis), size);
    std::vector<double> values;
    for (std::size_t i = 0; i < elementCount(out); ++i) {
        auto at = indexOf(i, out);
        const std::int64_t d = at[axis];
        // Without the new coordinate the position is that of the index it came from. An index
        // outside [0, size) equals no d, so its whole vector is off.
        at.erase(at.begin() + static_cast<std::ptrdiff_t>(axis));
        values.push_back(indices[flatOf(at, shape)] == d ? on : off);
    }
    return values;
}

TEST(IndexingKernels, OneHotSpreadsIndicesIntoVectors) {
    const std::vector<std::int32_t> indices{0, 2, 5, 3, -1, 1};  // 5 and -1 lie outside a size of 4
    const Shape shape{2, 3};
    auto oneHot = [&](std::optional<std::int64_t> axis, std::optional<double> on, std::optional<double> off, DataType type) {
        const std::int64_t at = axis.value_or(-1);
        // Negative axes count from the end of the result, whose rank is 3, one more than that of
        // the indices: -1 becomes 2 and -2 becomes 1.
        const auto position = static_cast<std::size_t>(at < 0 ? at + 3 : at);
        Shape out = shape;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(position), 4);
        return ResultCase{"axis " + std::to_string(at) + (on ? " on " + std::to_string(*on) : "") + (off ? " off " + std::to_string(*off) : ""),
                          [=](BundleBuilder& b) {
                              // The size is an input here, known only when the program runs,
                              // whereas the fault cases below give it as a constant.
                              std::vector<Arg> arguments{{"indices", b.input("indices", I32, shape)},
                                                         {"one_hot_vector_size", b.input("size", I32, {})}};
                              if (axis) arguments.emplace_back("axis", b.integer("axis", *axis));
                              if (on) arguments.emplace_back("on_value", b.constant("on", type, {}, {*on}));
                              if (off) arguments.emplace_back("off_value", b.constant("off", type, {}, {*off}));
                              b.output(b.op("one_hot", arguments, {"z", type, out}));
                          },
                          {{"indices", intTensor(shape, indices)}, {"size", intTensor({}, {4})}}, out,
                          referenceOneHot(shape, indices, position, 4, on.value_or(1), off.value_or(0))};
    };
    expectResults({
        oneHot(std::nullopt, std::nullopt, std::nullopt, I32),
        oneHot(0, std::nullopt, std::nullopt, I32),
        oneHot(1, 0.5, -1, F32),
        oneHot(-2, 7, std::nullopt, I32),
        oneHot(2, std::nullopt, -2.5, F32),
    });
}

TEST(IndexingKernels, FaultsNameTheOperationAndWhatIsWrong) {
    // The last parameter is a plain function pointer, so the lambda passed for it must capture
    // nothing. Null adds no on or off value.
    auto oneHot = [](std::int64_t size, std::int64_t axis, std::vector<Arg> (*values)(BundleBuilder&) = nullptr) {
        return [=](BundleBuilder& b) {
            std::vector<Arg> arguments{{"indices", b.integers("indices", {0, 1})},
                                       {"one_hot_vector_size", b.integer("size", size)},
                                       {"axis", b.integer("axis", axis)}};
            if (values)
                for (auto& argument : values(b)) arguments.push_back(argument);
            b.output(b.op("one_hot", arguments, {"z", F32, {2, 2}}));
        };
    };
    auto unlikeValues = [](BundleBuilder& b) {
        return std::vector<Arg>{{"on_value", b.real("on", 1)}, {"off_value", b.integer("off", 0)}};
    };
    expectFaults({
        {"argsort along a missing axis", [](BundleBuilder& b) {
             // Rank 2 allows axes -2 to 1, so 2 is the first one past the end.
             b.output(b.op("argsort", {{"x", b.input("x", F32, kIndexingShape)}, {"axis", b.integer("axis", 2)}}, {"z", I32, kIndexingShape}));
         }, {{"x", floatTensor(kIndexingShape, kValues)}}, "argsort", "axis 2 is outside a tensor of rank 2"},
        {"a negative vector size", oneHot(-1, -1), {}, "one_hot", "one_hot_vector_size is -1"},
        {"an axis past the new one", oneHot(2, 2), {}, "one_hot", "axis 2 is outside a tensor of rank 2"},
        {"on and off of unlike types", oneHot(2, -1, unlikeValues), {}, "one_hot", "on_value is fp32, off_value int32"},
        {"real indices", [](BundleBuilder& b) {
             b.output(b.op("one_hot", {{"indices", b.constant("indices", F32, {1}, {0})}, {"one_hot_vector_size", b.integer("size", 2)}},
                           {"z", I32, {1, 2}}));
         }, {}, "one_hot", "indices must be integers, not fp32"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
