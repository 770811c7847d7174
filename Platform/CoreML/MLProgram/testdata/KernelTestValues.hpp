#pragma once
// Figures for kernel tests: reproducible sample values already rounded to the element type a
// program stores them in (so a float64 reference in the test starts from exactly the numbers
// the kernel sees), element-wise comparison of a result, and the message a failing program gives.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace coreml::mlprogram::testing {

// The element type of the interpreter matching a builder's type.
inline DType dtypeOf(mlbundle::DataType type) {
    switch (type) {
    case mlbundle::DataType::float16: return DType::float16;
    case mlbundle::DataType::float32: return DType::float32;
    case mlbundle::DataType::int32: return DType::int32;
    case mlbundle::DataType::boolean: return DType::boolean;
    }
    return DType::float32;
}

// `count` values spread over [low, high), the same for the same seed, rounded to `type`.
inline std::vector<double> sampleValues(std::size_t count, std::uint32_t seed, mlbundle::DataType type,
                                        double low = -1.0, double high = 1.0) {
    std::vector<double> values(count);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& value : values) {
        state = state * 1664525u + 1013904223u;  // a linear congruential sequence
        const double unit = double(state >> 8) / double(1u << 24);
        value = low + (high - low) * unit;
        value = type == mlbundle::DataType::float16 ? double(static_cast<_Float16>(value)) : double(static_cast<float>(value));
    }
    return values;
}

// A result matches its expected shape and, within `tolerance`, its expected values.
inline void expectValues(const Tensor& actual, const Shape& shape, const std::vector<double>& expected,
                         double tolerance, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_EQ(actual.shape(), shape);
    const std::vector<double> got = elements(actual);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], tolerance) << "element " << i;
}

// The message of the error a described function gives when compiled and run on `inputs`, or
// nothing when it runs.
inline std::string failureOf(const Description& describe, const std::string& opset,
                             const std::map<std::string, Tensor>& inputs) {
    try {
        DescribedFunction(describe, opset).run(inputs);
    } catch (const MLModelError& error) {
        return error.what();
    }
    return {};
}

}  // namespace coreml::mlprogram::testing
