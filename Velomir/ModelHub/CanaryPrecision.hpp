#pragma once
// The Canary recognizer's encoder and decoder builds. The raw value is the hub's variant name.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class CanaryPrecision { int4, fp16, int8 };

constexpr RawValueTable<CanaryPrecision, 3> rawValueTable(CanaryPrecision) {
    return {{{{CanaryPrecision::int4, "int4"},
              {CanaryPrecision::fp16, "fp16"},
              {CanaryPrecision::int8, "int8"}}}};
}

// Where a build's encoder and decoder run: the 8-bit build on the CPU alone.
constexpr coreml::MLComputeUnits encoderDecoderComputeUnits(CanaryPrecision precision) {
    return precision == CanaryPrecision::int8 ? coreml::MLComputeUnits::cpuOnly
                                              : coreml::MLComputeUnits::cpuAndNeuralEngine;
}

}  // namespace velomir
