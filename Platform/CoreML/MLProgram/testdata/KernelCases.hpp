#pragma once
// Tables of kernel cases on top of KernelChecks.hpp: each case describes a function whose output
// is "z", runs it in both dialects and compares z with values the test computed on its own, or
// expects the operation making z to fail naming itself, its line and the fault. Also index
// arithmetic for references written as loops over a shape.
#include "Platform/CoreML/MLProgram/testdata/KernelChecks.hpp"

#include <gtest/gtest.h>

namespace coreml::mlprogram::testing {

using Inputs = std::map<std::string, Tensor>;

// The element types the cases name most.
constexpr auto F16 = mlbundle::DataType::float16;
constexpr auto F32 = mlbundle::DataType::float32;
constexpr auto I32 = mlbundle::DataType::int32;

struct ResultCase {
    std::string name;
    Description describe;
    Inputs inputs;
    Shape shape;
    std::vector<double> expected;
    double tolerance = 0;  // 0: exact (NaN equal to NaN)
};

struct FaultCase {
    std::string name;
    Description describe;
    Inputs inputs;
    std::string operation;  // the failing operation's type, which the message starts with
    std::string fault;      // the start of the reason the message gives
};

inline void expectResults(const std::vector<ResultCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& z : outputsInBothDialects(c.describe, c.inputs)) {
            EXPECT_EQ(z.shape(), c.shape);
            expectElementsNear(z, c.expected, c.tolerance);
        }
    }
}

inline void expectFaults(const std::vector<FaultCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectFaultInBothDialects(c.describe, c.inputs, c.operation + " (z, model.mil line %: " + c.fault);
    }
}

// first, first + 1, ...: the usual contents of an input.
inline std::vector<double> iota(std::size_t count, double first = 0) {
    std::vector<double> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = first + static_cast<double>(i);
    return values;
}

// Between a row-major position in `shape` and the index (i0, i1, ...) it stands for.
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
