#pragma once
// Tables of kernel cases: each describes a function with one output, runs it in both dialects
// and compares the output with what the test computed on its own (or expects the operation to
// fail, naming itself and the fault).
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace coreml::mlprogram::testing {

using Inputs = std::map<std::string, Tensor>;

struct ResultCase {
    std::string name;
    Description describe;  // returns nothing; calls output() once
    Inputs inputs;
    Shape shape;
    std::vector<double> expected;
    double tolerance = 0;  // 0: exact (NaN equals NaN)
};

struct FaultCase {
    std::string name;
    Description describe;
    Inputs inputs;
    std::string operation;  // the failing operation's type, which the message starts with
    std::string fault;      // a part of the message naming what is wrong
};

inline Tensor onlyOutput(const DescribedFunction& function, const Inputs& inputs) {
    const auto outputs = function.run(inputs);
    if (outputs.size() != 1) throw std::logic_error("a case has one output");
    return outputs.begin()->second;
}

inline void expectResults(const std::vector<ResultCase>& cases) {
    for (const auto& opset : bothOpsets())
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " in " + opset);
            const DescribedFunction function(c.describe, opset);
            Tensor out;
            try {
                out = onlyOutput(function, c.inputs);
            } catch (const MLModelError& error) {
                ADD_FAILURE() << error.what() << "\n" << function.text();
                continue;
            }
            EXPECT_EQ(out.shape(), c.shape);
            const auto got = elements(out);
            ASSERT_EQ(got.size(), c.expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                if (std::isnan(c.expected[i])) EXPECT_TRUE(std::isnan(got[i])) << "element " << i;
                else if (c.tolerance == 0) EXPECT_EQ(got[i], c.expected[i]) << "element " << i;
                else EXPECT_NEAR(got[i], c.expected[i], c.tolerance) << "element " << i;
            }
        }
}

inline void expectFaults(const std::vector<FaultCase>& cases) {
    for (const auto& opset : bothOpsets())
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + " in " + opset);
            try {
                const DescribedFunction function(c.describe, opset);
                onlyOutput(function, c.inputs);
                ADD_FAILURE() << "ran";
            } catch (const MLModelError& error) {
                EXPECT_THAT(error.what(), ::testing::StartsWith(c.operation + " ("));
                EXPECT_THAT(error.what(), ::testing::HasSubstr(c.fault));
            }
        }
}

// 0, 1, 2, ... as doubles: the usual contents of an input.
inline std::vector<double> iota(std::size_t count, double first = 0) {
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = first + static_cast<double>(i);
    return values;
}

// The elements of a row-major index over `shape`, for references written as loops.
inline std::vector<std::int64_t> indexOf(std::size_t flat, const Shape& shape) {
    std::vector<std::int64_t> index(shape.size());
    for (std::size_t k = shape.size(); k-- > 0;) {
        index[k] = static_cast<std::int64_t>(flat % static_cast<std::size_t>(shape[k]));
        flat /= static_cast<std::size_t>(shape[k]);
    }
    return index;
}
inline std::size_t flatOf(const std::vector<std::int64_t>& index, const Shape& shape) {
    std::size_t flat = 0;
    for (std::size_t k = 0; k < shape.size(); ++k) flat = flat * static_cast<std::size_t>(shape[k]) + static_cast<std::size_t>(index[k]);
    return flat;
}

}  // namespace coreml::mlprogram::testing
