/*
 * Checks scatter, scatter_along_axis and scatter_nd on small programs of one operation. For the
 * float cases a builder function takes the axis or depth, the indices and the mode, and uses them
 * twice: in a lambda that builds the program and in a reference loop that computes the expected
 * values. The reference loops work on coordinates per axis and share one function for the modes.
 * Integer and NaN cases have their results written out, and the last test pairs faulty programs
 * with the message each must give.
 */
#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;

// data [3, 4] = 1..12; updates hold 10, 11, ...
const Shape kData{3, 4};

// Any text not listed here is computed as "min", so a misspelled mode would not be noticed. The
// plain comparisons also lose a NaN in `current` (max of NaN and 2 gives 2), which is why the NaN
// cases write out their results.
double applied(const std::string& mode, double current, double update) {
    if (mode == "update") return update;
    if (mode == "add") return current + update;
    if (mode == "sub") return current - update;
    if (mode == "mul") return current * update;
    if (mode == "div") return current / update;
    if (mode == "max") return current > update ? current : update;
    return current < update ? current : update;
}

// Each index in turn combines its slice of updates into the data's slice it names.
std::vector<double> referenceScatter(std::size_t axis, const std::vector<std::int32_t>& indices, const std::string& mode) {
    auto out = iota(12, 1);
    Shape updates = kData;
    // Updates have the shape of data with the extent of `axis` replaced by the number of indices.
    updates[axis] = static_cast<std::int64_t>(indices.size());
    for (std::size_t u = 0; u < elementCount(updates); ++u) {
        // Axis 0 with indices {2, 0}: u = 5 lies at [1, 1] of the updates and indices[1] is 0, so
        // it goes to [0, 1] of data, and "add" makes 2 + 15 = 17. Although u runs in row-major
        // order, the updates for one target still arrive in the order of the indices.
        auto at = indexOf(u, updates);
        const auto index = indices[static_cast<std::size_t>(at[axis])];
        at[axis] = index < 0 ? index + kData[axis] : index;
        double& target = out[flatOf(at, kData)];
        target = applied(mode, target, 10 + static_cast<double>(u));
    }
    return out;
}

// An empty mode leaves the argument out of the program while the reference uses "add", which tests
// the kernel's default.
ResultCase scatterCase(std::int64_t axis, std::vector<std::int32_t> indices, std::optional<std::string> mode) {
    // Data has rank 2, so -1 becomes 1 for the reference; the program gets the axis as given.
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 2 : axis);
    Shape updates = kData;
    updates[position] = static_cast<std::int64_t>(indices.size());
    return {"axis " + std::to_string(axis) + " mode " + mode.value_or("add (the default)"),
            [=](BundleBuilder& b) {
                // The updates start at 10 and count up by one, which the reference repeats as 10 +
                // u; the two must change together.
                std::vector<Arg> arguments{{"data", b.input("data", F32, kData)},
                                           {"indices", b.constant("indices", I32, {static_cast<std::int64_t>(indices.size())},
                                                                  std::vector<double>(indices.begin(), indices.end()))},
                                           {"updates", b.constant("updates", F32, updates, iota(elementCount(updates), 10))},
                                           {"axis", b.integer("axis", axis)}};
                if (mode) arguments.emplace_back("mode", b.text("mode", *mode));
                b.output(b.op("scatter", arguments, {"z", F32, kData}));
            },
            {{"data", floatTensor(kData, iota(12, 1))}}, kData, referenceScatter(position, indices, mode.value_or("add")), 1e-6};
}

// Gives each element its own update, with indices 0, 1, ... along the only axis, so data and
// updates must be equally long. It serves both the result cases and the fault cases.
Description integerScatter(std::vector<double> data, std::vector<double> updates, const std::string& mode) {
    return [=](BundleBuilder& b) {
        const Shape shape{static_cast<std::int64_t>(data.size())};
        b.output(b.op("scatter", {{"data", b.constant("data", I32, shape, data)}, {"indices", b.constant("indices", I32, shape, iota(data.size()))},
                                  {"updates", b.constant("updates", I32, shape, updates)}, {"mode", b.text("mode", mode)}},
                      {"z", I32, shape}));
    };
}

TEST(ScatterKernels, EveryModeCombinesInIndexOrder) {
    // The second case mixes a repeated index with a negative one: row 0 takes 10, 11, 12 at
    // columns 1, 3, 1 and ends as 1, 12, 3, 11.
    std::vector<ResultCase> cases{scatterCase(0, {2, 0}, std::nullopt), scatterCase(-1, {1, -1, 1}, "update")};
    for (const char* mode : {"update", "add", "sub", "mul", "div", "max", "min"}) {
        cases.push_back(scatterCase(0, {2, 0}, mode));
        // Element [0, 3] starts at 4 and takes 10, then 12: "add" gives 26, "sub" -18 and "update"
        // 12.
        cases.push_back(scatterCase(1, {3, 1, 3}, mode));  // index 3 twice
    }
    // NaN stands once in data and once in updates, because a plain comparison may keep it from one
    // side and drop it from the other.
    for (const char* mode : {"max", "min"})
        cases.push_back({std::string("not-a-number wins ") + mode, [=](BundleBuilder& b) {
                             b.output(b.op("scatter", {{"data", b.constant("data", F32, {2}, {NAN, 1})}, {"indices", b.integers("indices", {0, 1})},
                                                       {"updates", b.constant("updates", F32, {2}, {2, NAN})}, {"mode", b.text("mode", mode)}},
                                           {"z", F32, {2}}));
                         }, {}, {2}, {NAN, NAN}});
    // 16777217 is 2^24 + 1, the first whole number float32 cannot hold, so a detour through
    // float32 would show.
    cases.push_back({"integers add exactly", integerScatter({16777217, -5}, {2, 7}, "add"), {}, {2}, {16777219, 2}});
    // -7 / 2 and 7 / -2 are both -3.5 and give -3; rounding down would give -4.
    cases.push_back({"integers divide toward zero", integerScatter({-7, 7}, {2, -2}, "div"), {}, {2}, {-3, -3}});
    // 65537 * 32767 = 2147450879 stays just below the int32 limit of 2147483647 and has too many
    // digits for float32.
    cases.push_back({"integers multiply exactly", integerScatter({65537, 3}, {32767, -1}, "mul"), {}, {2}, {2147450879, -3}});
    expectResults(cases);
}

// scatter_along_axis: updates[u] (= 10 + u) combines into data at u's index with position
// indices[u] along axis.
std::vector<double> referenceAlongAxis(std::size_t axis, const Shape& shape, const std::vector<std::int32_t>& indices,
                                       const std::string& mode) {
    auto out = iota(12, 1);
    for (std::size_t u = 0; u < indices.size(); ++u) {
        auto at = indexOf(u, shape);
        // Only the coordinate along `axis` is replaced; the others stay those of u. With shape [3,
        // 2], axis 1 and indices {3, 3, 0, 1, 2, 0}, u = 0 and u = 1 both go to [0, 3], so "add"
        // makes 4 + 10 + 11 = 25.
        at[axis] = indices[u] < 0 ? indices[u] + kData[axis] : indices[u];
        double& target = out[flatOf(at, kData)];
        target = applied(mode, target, 10 + static_cast<double>(u));
    }
    return out;
}

// `shape` serves both indices and updates, and the number of indices must equal its element count.
ResultCase alongAxisCase(std::int64_t axis, Shape shape, std::vector<std::int32_t> indices, std::optional<std::string> mode) {
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 2 : axis);
    return {"scatter_along_axis axis " + std::to_string(axis) + " mode " + mode.value_or("add (the default)"),
            [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"data", b.input("data", F32, kData)},
                                           {"indices", b.constant("indices", I32, shape, std::vector<double>(indices.begin(), indices.end()))},
                                           {"updates", b.constant("updates", F32, shape, iota(indices.size(), 10))}};
                // Axis 0 is left out of the program, so those cases also test that the default
                // axis is 0.
                if (axis) arguments.emplace_back("axis", b.integer("axis", axis));
                if (mode) arguments.emplace_back("mode", b.text("mode", *mode));
                b.output(b.op("scatter_along_axis", arguments, {"z", F32, kData}));
            },
            {{"data", floatTensor(kData, iota(12, 1))}}, kData, referenceAlongAxis(position, shape, indices, mode.value_or("add")), 1e-6};
}

// scatter_nd: each tuple of indices [tuples, depth] names a slice of data; slice t of updates
// (10 + its flat positions) combines into it.
std::vector<double> referenceNd(std::size_t depth, const std::vector<std::int32_t>& indices, const std::string& mode) {
    auto out = iota(12, 1);
    // The axes a tuple does not name. At depth 2 nothing remains, and each tuple names a single
    // element.
    const Shape slice(kData.begin() + static_cast<std::ptrdiff_t>(depth), kData.end());
    // depth must not be 0, and the number of indices must be a multiple of it.
    const std::size_t tuples = indices.size() / depth, block = elementCount(slice);
    for (std::size_t t = 0; t < tuples; ++t)
        for (std::size_t e = 0; e < block; ++e) {
            std::vector<std::int64_t> at;
            for (std::size_t j = 0; j < depth; ++j) {
                const std::int64_t index = indices[t * depth + j];
                // Each part of a tuple counts from the end of its own axis: -1 means 2 in the
                // first place and 3 in the second.
                at.push_back(index < 0 ? index + kData[j] : index);
            }
            const auto within = indexOf(e, slice);
            at.insert(at.end(), within.begin(), within.end());
            double& target = out[flatOf(at, kData)];
            // Depth 1 with indices {-1, 0}: t = 0, e = 1 goes to [2, 1], which holds 10, and takes
            // 10 + 0 * 4 + 1 = 11, so "add" makes 21.
            target = applied(mode, target, 10 + static_cast<double>(t * block + e));
        }
    return out;
}

ResultCase ndCase(std::size_t depth, std::vector<std::int32_t> indices, std::optional<std::string> mode) {
    const auto tuples = static_cast<std::int64_t>(indices.size() / depth);
    // One slice of updates for each tuple: two tuples of depth 1 need [2, 4], three of depth 2
    // need [3].
    Shape updates{tuples};
    updates.insert(updates.end(), kData.begin() + static_cast<std::ptrdiff_t>(depth), kData.end());
    return {"scatter_nd depth " + std::to_string(depth) + " mode " + mode.value_or("add (the default)"),
            [=](BundleBuilder& b) {
                std::vector<Arg> arguments{{"data", b.input("data", F32, kData)},
                                           {"indices", b.constant("indices", I32, {tuples, static_cast<std::int64_t>(depth)},
                                                                  std::vector<double>(indices.begin(), indices.end()))},
                                           {"updates", b.constant("updates", F32, updates, iota(elementCount(updates), 10))}};
                if (mode) arguments.emplace_back("mode", b.text("mode", *mode));
                b.output(b.op("scatter_nd", arguments, {"z", F32, kData}));
            },
            {{"data", floatTensor(kData, iota(12, 1))}}, kData, referenceNd(depth, indices, mode.value_or("add")), 1e-6};
}

TEST(ScatterKernels, AlongAxisAndNdCombineInIndexOrder) {
    // The default "add" also meets repeats here. Along axis 0, column 1 names row 0 twice: 2 + 11
    // + 15 = 28. In scatter_nd the tuple (2, 1) comes first and last: 10 + 10 + 12 = 32.
    std::vector<ResultCase> cases{alongAxisCase(0, {2, 4}, {2, 0, 1, 2, 0, 0, -1, 1}, std::nullopt), ndCase(2, {2, 1, 0, 3, 2, 1}, std::nullopt),
                                  ndCase(1, {-1, 0}, std::nullopt)};
    for (const char* mode : {"update", "add", "sub", "mul", "div", "max", "min"}) {
        cases.push_back(alongAxisCase(-1, {3, 2}, {3, 3, 0, 1, 2, 0}, mode));  // row 0 names column 3 twice
        // One row of indices sends each column to a row of its own choice, so four elements change
        // and the rest must keep their data.
        cases.push_back(alongAxisCase(0, {1, 4}, {1, 2, 0, 1}, mode));
        cases.push_back(ndCase(2, {0, 1, 2, 3, 0, 1}, mode));  // (0, 1) twice
        // Both slices go to row 1, so order shows over a whole slice: "update" leaves 14 to 17,
        // and "sub" makes its first element 5 - 10 - 14 = -19.
        cases.push_back(ndCase(1, {1, 1}, mode));
    }
    // 16777217 * 2 = 33554434 and 3 * -7 = -21. In float32 the first factor would already be
    // 16777216 and the product 33554432. The tuples (0, 0) and (1, 1) leave the other two elements
    // alone.
    cases.push_back({"scatter_nd on integers, exactly", [](BundleBuilder& b) {
                         b.output(b.op("scatter_nd", {{"data", b.constant("data", I32, {2, 2}, {16777217, 1, 2, 3})},
                                                      {"indices", b.constant("indices", I32, {2, 2}, {0, 0, 1, 1})},
                                                      {"updates", b.constant("updates", I32, {2}, {2, -7})}, {"mode", b.text("mode", "mul")}},
                                       {"z", I32, {2, 2}}));
                     }, {}, {2, 2}, {33554434, 1, 2, -21}});
    // With mode and axis left out, both updates land on element 0: 16777217 + 2 + 1 = 16777220.
    // Two indices for three elements are allowed, as the extent along the axis may differ.
    cases.push_back({"scatter_along_axis on integers, exactly", [](BundleBuilder& b) {
                         b.output(b.op("scatter_along_axis", {{"data", b.constant("data", I32, {3}, {16777217, 1, 2})},
                                                              {"indices", b.integers("indices", {0, 0})}, {"updates", b.constant("updates", I32, {2}, {2, 1})}},
                                       {"z", I32, {3}}));
                     }, {}, {3}, {16777220, 1, 2}});
    expectResults(cases);
}

TEST(ScatterKernels, FaultsNameTheOperationAndWhatIsWrong) {
    // The shape of updates is given apart from the indices, so a case can make the two disagree.
    auto scatter = [](Shape updates, std::vector<double> indices, const std::string& mode, bool validate) {
        return [=](BundleBuilder& b) {
            b.output(b.op("scatter", {{"data", b.input("data", F32, kData)},
                                      {"indices", b.constant("indices", I32, {static_cast<std::int64_t>(indices.size())}, indices)},
                                      {"updates", b.constant("updates", F32, updates, iota(elementCount(updates)))},
                                      {"mode", b.text("mode", mode)}, {"validate_indices", b.flag("validate", validate)}},
                          {"z", F32, kData}));
        };
    };
    const Inputs data{{"data", floatTensor(kData, iota(12, 1))}};
    // The expected texts are parts of messages: the one for mode "or" stops in the middle of its
    // sentence. Each program should break just one rule, or another check may answer first.
    expectFaults({
        {"an unknown mode", scatter({1, 4}, {0}, "assign", false), data, "scatter",
         "the mode \"assign\" is not one of update, add, sub, mul, div, max and min"},
        {"updates of another shape", scatter({2, 4}, {0}, "add", false), data, "scatter",
         "updates have shape [2, 4], indices [1] into data [3, 4] need [1, 4]"},
        {"an index past the axis", scatter({1, 4}, {3}, "add", false), data, "scatter", "index 3 is outside an axis of 3"},
        {"a negative index when validated", scatter({1, 4}, {-1}, "add", true), data, "scatter", "index -1 is outside an axis of 3"},
        {"an integer division by 0", integerScatter({5}, {0}, "div"), {}, "scatter", "divides 5 by 0"},
        {"an integer sum past int32", integerScatter({2147483647}, {1}, "add"), {}, "scatter", "the result 2147483648 does not fit int32"},
        {"booleans", [](BundleBuilder& b) {
             // Updates match data in type and need the shape [1] they have, so the kernel's
             // earlier checks pass and the one on the data type answers.
             b.output(b.op("scatter", {{"data", b.constant("data", DataType::boolean, {2}, {0, 1})}, {"indices", b.integers("indices", {0})},
                                       {"updates", b.constant("updates", DataType::boolean, {1}, {1})}},
                           {"z", DataType::boolean, {2}}));
         }, {}, "scatter", "scatters fp16, fp32 and int32 values, not bool"},
        {"scatter_along_axis indices of another shape", [](BundleBuilder& b) {
             // Having 2 rows instead of 3 is allowed along axis 0; the 3 columns against the 4 of
             // data are the fault.
             b.output(b.op("scatter_along_axis", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {2, 3}, iota(6, 0))},
                                                  {"updates", b.constant("updates", F32, {2, 3}, iota(6))}},
                           {"z", F32, kData}));
         }, data, "scatter_along_axis", "indices [2, 3] must have the shape of data [3, 4] but along axis 0"},
        {"scatter_along_axis updates of another shape", [](BundleBuilder& b) {
             // Four updates are the right number, but shape [4] is still refused where [1, 4] is
             // needed.
             b.output(b.op("scatter_along_axis", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {1, 4}, {0, 0, 0, 0})},
                                                  {"updates", b.constant("updates", F32, {4}, iota(4))}},
                           {"z", F32, kData}));
         }, data, "scatter_along_axis", "updates have shape [4], indices need [1, 4]"},
        {"scatter_along_axis past the axis", [](BundleBuilder& b) {
             b.output(b.op("scatter_along_axis", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {1, 4}, {0, 3, 0, 0})},
                                                  {"updates", b.constant("updates", F32, {1, 4}, iota(4))}}, {"z", F32, kData}));
         }, data, "scatter_along_axis", "index 3 is outside an axis of 3"},
        {"scatter_nd tuples longer than the rank", [](BundleBuilder& b) {
             // A tuple may have at most one part for each axis, and data has two.
             b.output(b.op("scatter_nd", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {1, 3}, {0, 0, 0})},
                                          {"updates", b.constant("updates", F32, {1}, {1})}}, {"z", F32, kData}));
         }, data, "scatter_nd", "index tuples of 3 do not fit data of rank 2"},
        {"scatter_nd updates of another shape", [](BundleBuilder& b) {
             // Tuples of depth 1 name whole rows, so each slice of updates needs 4 values, not 3.
             b.output(b.op("scatter_nd", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {2, 1}, {0, 1})},
                                          {"updates", b.constant("updates", F32, {2, 3}, iota(6))}}, {"z", F32, kData}));
         }, data, "scatter_nd", "updates have shape [2, 3], indices [2, 1] into data [3, 4] need [2, 4]"},
        {"scatter_nd negative when validated", [](BundleBuilder& b) {
             // The -1 is in the second place and is held against axis 1, so the message speaks of
             // an axis of 4.
             b.output(b.op("scatter_nd", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {1, 2}, {0, -1})},
                                          {"updates", b.constant("updates", F32, {1}, {1})}, {"validate_indices", b.flag("validate", true)}},
                           {"z", F32, kData}));
         }, data, "scatter_nd", "index -1 is outside an axis of 4"},
        {"scatter_nd an unknown mode", [](BundleBuilder& b) {
             b.output(b.op("scatter_nd", {{"data", b.input("data", F32, kData)}, {"indices", b.constant("indices", I32, {1, 2}, {0, 1})},
                                          {"updates", b.constant("updates", F32, {1}, {1})}, {"mode", b.text("mode", "or")}},
                           {"z", F32, kData}));
         }, data, "scatter_nd", "the mode \"or\" is not one of"},
        {"updates of another type", [](BundleBuilder& b) {
             // The updates have the needed shape [1, 4], so the type is all that differs.
             b.output(b.op("scatter", {{"data", b.input("data", F32, kData)}, {"indices", b.integers("indices", {0})},
                                       {"updates", b.constant("updates", I32, {1, 4}, {1, 2, 3, 4})}},
                           {"z", F32, kData}));
         }, data, "scatter", "updates are int32, data is fp32"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
