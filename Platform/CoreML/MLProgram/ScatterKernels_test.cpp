#include "Platform/CoreML/MLProgram/testdata/KernelCases.hpp"

namespace coreml::mlprogram::testing {
namespace {

using mlbundle::Arg;
using mlbundle::BundleBuilder;
using mlbundle::DataType;
constexpr auto F32 = DataType::float32;
constexpr auto I32 = DataType::int32;

// data [3, 4] = 1..12; updates hold 10, 11, ...
const Shape kData{3, 4};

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
    updates[axis] = static_cast<std::int64_t>(indices.size());
    for (std::size_t u = 0; u < elementCount(updates); ++u) {
        auto at = indexOf(u, updates);
        const auto index = indices[static_cast<std::size_t>(at[axis])];
        at[axis] = index < 0 ? index + kData[axis] : index;
        double& target = out[flatOf(at, kData)];
        target = applied(mode, target, 10 + static_cast<double>(u));
    }
    return out;
}

ResultCase scatterCase(std::int64_t axis, std::vector<std::int32_t> indices, std::optional<std::string> mode) {
    const auto position = static_cast<std::size_t>(axis < 0 ? axis + 2 : axis);
    Shape updates = kData;
    updates[position] = static_cast<std::int64_t>(indices.size());
    return {"axis " + std::to_string(axis) + " mode " + mode.value_or("add (the default)"),
            [=](BundleBuilder& b) {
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

Description integerScatter(std::vector<double> data, std::vector<double> updates, const std::string& mode) {
    return [=](BundleBuilder& b) {
        const Shape shape{static_cast<std::int64_t>(data.size())};
        b.output(b.op("scatter", {{"data", b.constant("data", I32, shape, data)}, {"indices", b.constant("indices", I32, shape, iota(data.size()))},
                                  {"updates", b.constant("updates", I32, shape, updates)}, {"mode", b.text("mode", mode)}},
                      {"z", I32, shape}));
    };
}

TEST(ScatterKernels, EveryModeCombinesInIndexOrder) {
    std::vector<ResultCase> cases{scatterCase(0, {2, 0}, std::nullopt), scatterCase(-1, {1, -1, 1}, "update")};
    for (const char* mode : {"update", "add", "sub", "mul", "div", "max", "min"}) {
        cases.push_back(scatterCase(0, {2, 0}, mode));
        cases.push_back(scatterCase(1, {3, 1, 3}, mode));  // index 3 twice
    }
    for (const char* mode : {"max", "min"})
        cases.push_back({std::string("not-a-number wins ") + mode, [=](BundleBuilder& b) {
                             b.output(b.op("scatter", {{"data", b.constant("data", F32, {2}, {NAN, 1})}, {"indices", b.integers("indices", {0, 1})},
                                                       {"updates", b.constant("updates", F32, {2}, {2, NAN})}, {"mode", b.text("mode", mode)}},
                                           {"z", F32, {2}}));
                         }, {}, {2}, {NAN, NAN}});
    cases.push_back({"integers add exactly", integerScatter({16777217, -5}, {2, 7}, "add"), {}, {2}, {16777219, 2}});
    cases.push_back({"integers divide toward zero", integerScatter({-7, 7}, {2, -2}, "div"), {}, {2}, {-3, -3}});
    cases.push_back({"integers multiply exactly", integerScatter({65537, 3}, {32767, -1}, "mul"), {}, {2}, {2147450879, -3}});
    expectResults(cases);
}

TEST(ScatterKernels, FaultsNameTheOperationAndWhatIsWrong) {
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
             b.output(b.op("scatter", {{"data", b.constant("data", DataType::boolean, {2}, {0, 1})}, {"indices", b.integers("indices", {0})},
                                       {"updates", b.constant("updates", DataType::boolean, {1}, {1})}},
                           {"z", DataType::boolean, {2}}));
         }, {}, "scatter", "scatters fp16, fp32 and int32 values, not bool"},
        {"updates of another type", [](BundleBuilder& b) {
             b.output(b.op("scatter", {{"data", b.input("data", F32, kData)}, {"indices", b.integers("indices", {0})},
                                       {"updates", b.constant("updates", I32, {1, 4}, {1, 2, 3, 4})}},
                           {"z", F32, kData}));
         }, data, "scatter", "updates are int32, data is fp32"},
    });
}

}  // namespace
}  // namespace coreml::mlprogram::testing
