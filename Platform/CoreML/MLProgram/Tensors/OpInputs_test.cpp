// A kernel reads its arguments by name, and a folded step's through a view that puts the step's
// prefix before each name: every name finds its own value, a name that is missing fails naming
// the whole name, and what a view reads counts as read by the step.
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"

#include "Platform/CoreML/MLModelError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace coreml::mlprogram {
namespace {

Tensor oneNumber(float value) {
    Tensor tensor = Tensor::uninitialized(DType::float32, {1});
    tensor.mutableFloats()[0] = value;
    return tensor;
}

// A long prefix, so that a view's prefix and name together pass any buffer a lookup could keep
// them in on the stack.
const std::string kLongArgumentPrefix = std::string(150, 'p') + "_";

TEST(OpInputs, ReadsEachArgumentByItsWholeNameThroughViews) {
    // Slot i holds the value i + 1; the names, short, longer than a string holds in place, and
    // under one or two prefixes.
    const std::vector<std::string> names = {"x",
                                            "folded_row_norm_gamma",
                                            "folded_row_norm_beta",
                                            "folded_depthwise_folded_row_norm_gamma",
                                            kLongArgumentPrefix + "gamma",
                                            "folded_row_norm_"};
    ArgumentMap arguments;
    std::vector<Value> values(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        arguments[names[i]] = {{i}, false};
        values[i].tensor = oneNumber(float(i + 1));
    }
    const OperationSite site{"linear", "out", 7};
    const std::vector<DType> outputs{DType::float32};
    struct Case {
        std::vector<std::string> prefixes;  // views, outermost first
        std::string name;
        float value;  // 0: missing
    };
    const Case cases[] = {
        {{}, "x", 1},
        {{}, "folded_row_norm_gamma", 2},
        {{"folded_row_norm_"}, "gamma", 2},
        {{"folded_row_norm_"}, "beta", 3},
        {{"folded_depthwise_", "folded_row_norm_"}, "gamma", 4},
        {{kLongArgumentPrefix}, "gamma", 5},
        {{"folded_row_norm_"}, "", 6},
        {{"folded_row_norm_"}, "x", 0},
        {{"folded_"}, "gamma", 0},
        {{kLongArgumentPrefix}, "beta", 0},
        {{}, "gamma", 0},
    };
    for (const Case& c : cases) {
        std::string whole;
        for (const auto& prefix : c.prefixes) whole += prefix;
        whole += c.name;
        SCOPED_TRACE(whole.size() > 60 ? whole.substr(whole.size() - 60) : whole);
        const OpInputs op(site, arguments, values, outputs, nullptr);
        std::vector<OpInputs> views;
        views.reserve(c.prefixes.size());
        const OpInputs* reader = &op;
        for (const auto& prefix : c.prefixes) {
            views.push_back(reader->folded(prefix));
            reader = &views.back();
        }
        if (c.value == 0) {
            EXPECT_FALSE(reader->has(c.name));
            try {
                reader->tensor(c.name);
                ADD_FAILURE() << "a missing argument was found";
            } catch (const MLModelError& error) {
                EXPECT_NE(std::string(error.what()).find("the argument " + whole + " is missing"), std::string::npos)
                    << error.what();
            }
            continue;
        }
        EXPECT_TRUE(reader->has(c.name));
        EXPECT_EQ(reader->tensor(c.name).floats()[0], c.value);
        // The step has read that argument alone: the first unread one is another.
        const auto unread = op.unreadArgument();
        ASSERT_TRUE(unread.has_value());
        EXPECT_NE(*unread, whole);
        for (const auto& name : names)
            if (name != whole) op.tensor(name);
        EXPECT_EQ(op.unreadArgument(), std::nullopt);
    }
}

}  // namespace
}  // namespace coreml::mlprogram
