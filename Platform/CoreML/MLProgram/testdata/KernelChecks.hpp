#pragma once
// Running one described program in both dialects and judging what it gives, for kernel tests:
// its output "z" in each dialect, the message it fails with, and results compared with a
// reference (not-a-number and infinities compared exactly, other values within a tolerance);
// and reproducible sample values for inputs and weights.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace coreml::mlprogram::testing {

// A floating precision a case runs in, with the error its results may have.
struct Precision {
    const char* name;
    DType dtype;
    mlbundle::DataType builderType;
    double tolerance;  // relative, and absolute below 1
};

inline const std::vector<Precision>& bothPrecisions() {
    static const std::vector<Precision> precisions{
        {"fp32", DType::float32, mlbundle::DataType::float32, 1e-6},
        {"fp16", DType::float16, mlbundle::DataType::float16, 2e-3},
    };
    return precisions;
}

inline mlbundle::DataType builderTypeOf(DType type) {
    switch (type) {
    case DType::float16: return mlbundle::DataType::float16;
    case DType::int32: return mlbundle::DataType::int32;
    case DType::boolean: return mlbundle::DataType::boolean;
    default: return mlbundle::DataType::float32;
    }
}

// `count` values spread over [low, high), the same for the same seed, rounded to `type` (so a
// reference starts from exactly the numbers the kernel sees).
inline std::vector<double> sampleValues(std::size_t count, std::uint32_t seed, DType type, double low = -1.0,
                                        double high = 1.0) {
    std::vector<double> values(count);
    std::uint32_t state = seed * 2654435761u + 12345u;
    for (auto& value : values) {
        state = state * 1664525u + 1013904223u;  // a linear congruential sequence
        value = low + (high - low) * (double(state >> 8) / double(1u << 24));
        value = type == DType::float16 ? double(static_cast<_Float16>(value)) : double(static_cast<float>(value));
    }
    return values;
}

// The described function's output "z" in each dialect, in opset order.
inline std::vector<Tensor> outputsInBothDialects(const Description& describe,
                                                 const std::map<std::string, Tensor>& inputs) {
    std::vector<Tensor> outputs;
    for (const auto& opset : bothOpsets()) outputs.push_back(DescribedFunction(describe, opset).run(inputs).at("z"));
    return outputs;
}

// The message the described function fails with (at load or when run) in one dialect; nothing
// when it runs.
inline std::optional<std::string> failureIn(const std::string& opset, const Description& describe,
                                            const std::map<std::string, Tensor>& inputs) {
    try {
        DescribedFunction(describe, opset).run(inputs);
    } catch (const MLModelError& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

inline void expectElementsNear(const Tensor& got, const std::vector<double>& expected, double tolerance) {
    const auto values = elements(got);
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(expected[i]) || std::isinf(expected[i]) || tolerance == 0) {
            EXPECT_TRUE(std::isnan(expected[i]) ? std::isnan(values[i]) : values[i] == expected[i])
                << "element " << i << ": " << values[i] << ", expected " << expected[i];
            continue;
        }
        EXPECT_NEAR(values[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i]))) << "element " << i;
    }
}

}  // namespace coreml::mlprogram::testing
