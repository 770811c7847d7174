#pragma once
// Running one described program in both dialects and judging what it gives, for kernel tests:
// its output "z" in each dialect, the message it fails with, and results compared with a
// reference (not-a-number and infinities compared exactly, other values within a tolerance);
// reproducible sample values for inputs and weights; and the description of an operation on one
// input x with scalar options.
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/testdata/BothDialects.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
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

// The described function fails in each dialect with `fault`, a message in which '%' stands for
// the line number.
inline void expectFaultInBothDialects(const Description& describe, const std::map<std::string, Tensor>& inputs,
                                      const std::string& fault) {
    const auto line = fault.find('%');
    for (const auto& opset : bothOpsets()) {
        const auto failure = failureIn(opset, describe, inputs);
        ASSERT_TRUE(failure) << opset;
        EXPECT_THAT(*failure, ::testing::HasSubstr(fault.substr(0, line)));
        if (line != std::string::npos) {
            EXPECT_THAT(*failure, ::testing::HasSubstr(fault.substr(fault.find(':', line))));
        }
    }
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

// An option of an operation: a scalar constant of `type`, or a text.
struct Option {
    std::string name;
    double number = 0;
    mlbundle::DataType type = mlbundle::DataType::float32;
    std::optional<std::string> text = std::nullopt;
};

// z = op(x, options...) with x an input of `type` and `shape`.
inline Description unaryOp(const std::string& op, DType type, const Shape& shape, const std::vector<Option>& options = {}) {
    return [=](mlbundle::BundleBuilder& b) {
        std::vector<mlbundle::Arg> arguments{{"x", b.input("x", builderTypeOf(type), shape)}};
        for (const auto& option : options)
            arguments.push_back({option.name, option.text ? b.text(option.name, *option.text)
                                                          : b.real(option.name, option.number, option.type)});
        b.output(b.op(op, arguments, {"z", builderTypeOf(type), shape}));
    };
}

// f of each value.
inline std::vector<double> mapped(const std::vector<double>& x, const std::function<double(double)>& f) {
    std::vector<double> out;
    for (double v : x) out.push_back(f(v));
    return out;
}

// One row of a table of functions applied element by element: the operation, its float64
// reference and the options it is given.
struct UnaryCase {
    const char* op;
    std::function<double(double)> reference;
    std::vector<Option> options = {};
};

// Runs each case on `x` in fp32 and fp16 and both dialects against its reference, computed from
// x as the input's type holds it.
inline void expectUnaryCasesMatch(const std::vector<UnaryCase>& cases, const std::vector<double>& x) {
    const Shape shape{static_cast<std::int64_t>(x.size())};
    for (const auto& c : cases)
        for (const auto& precision : bothPrecisions()) {
            std::string options;
            for (const auto& option : c.options)
                options += " " + option.name + " " + (option.text ? *option.text : numberText(option.number));
            SCOPED_TRACE(std::string(c.op) + options + ", " + precision.name);
            const Tensor input = floatTensor(shape, x, precision.dtype);
            const auto expected = mapped(elements(input), c.reference);
            for (const auto& z : outputsInBothDialects(unaryOp(c.op, precision.dtype, shape, c.options), {{"x", input}}))
                expectElementsNear(z, expected, precision.tolerance);
        }
}

}  // namespace coreml::mlprogram::testing
