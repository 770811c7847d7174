// What a kernel works out from its constant arguments is made once a step and kept for the later
// predictions, by key and count, and only when every argument it names is a constant: a value
// made in a prediction, a new count, a call at load (no memo) or a make() that failed make it again.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

Tensor scalar(float value) {
    Tensor tensor = Tensor::uninitialized(DType::float32, {1});
    tensor.mutableFloats()[0] = value;
    return tensor;
}

// A step with arguments gamma (slot 0) and beta (slot 1); slot 0 is a constant unless
// `gammaInPrediction`, when the prediction's values hold it instead. Beta is a constant.
struct Step {
    explicit Step(bool gammaInPrediction) {
        arguments["gamma"] = {{0}, false};
        arguments["beta"] = {{1}, false};
        constants[1].tensor = scalar(2);
        (gammaInPrediction ? values : constants)[0].tensor = scalar(3);
        known = {!gammaInPrediction, true};
    }
    OperationSite site{"norm", "n", 1};
    ArgumentMap arguments;
    std::vector<Value> constants = std::vector<Value>(2), values = std::vector<Value>(2);
    std::vector<char> known;
    std::vector<DType> outputs{DType::float32};
    StepMemo memo;
};

TEST(StepMemo, KeepsWhatConstantsAloneMakeForTheirCount) {
    struct Case {
        const char* name;
        bool gammaInPrediction;
        bool withMemo;
        std::vector<std::size_t> counts;  // one call each
        int made;
    };
    const Case cases[] = {
        {"constants, one count: made at the first call", false, true, {4, 4, 4}, 1},
        {"a new count is made again, the earlier one kept", false, true, {4, 5, 4, 5}, 2},
        {"an argument made in the prediction", true, true, {4, 4}, 2},
        {"at load (no memo)", false, false, {4, 4}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Step step(c.gammaInPrediction);
        int made = 0;
        for (std::size_t count : c.counts) {
            const OpInputs op(step.site, step.arguments, step.values, step.outputs, nullptr, {}, std::nullopt,
                              &step.constants, &step.known, c.withMemo ? &step.memo : nullptr);
            const auto value = op.fromConstants<float>("sum", count, {"gamma", "beta"}, [&] {
                ++made;
                return op.tensor("gamma").floats()[0] + op.tensor("beta").floats()[0] + float(count);
            });
            EXPECT_EQ(*value, 5.0f + float(count));
            // Read through the memo or not, both arguments count as read.
            EXPECT_EQ(op.unreadArgument(), std::nullopt);
        }
        EXPECT_EQ(made, c.made);
    }
}

TEST(StepMemo, KeepsNothingWhenMakingFails) {
    Step step(false);
    int calls = 0;
    const auto call = [&](bool fails) {
        const OpInputs op(step.site, step.arguments, step.values, step.outputs, nullptr, {}, std::nullopt, &step.constants,
                          &step.known, &step.memo);
        return *op.fromConstants<int>("k", 1, {"gamma"}, [&] {
            ++calls;
            if (fails) throw std::runtime_error("no");
            return 7;
        });
    };
    EXPECT_THROW(call(true), std::runtime_error);
    EXPECT_EQ(call(false), 7);
    EXPECT_EQ(call(false), 7);
    EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace coreml::mlprogram
