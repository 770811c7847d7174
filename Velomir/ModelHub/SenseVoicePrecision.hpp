#pragma once
// The SenseVoice recognizer's encoder builds. The raw value is the hub's variant name.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/RawValues.hpp"

namespace velomir {

enum class SenseVoiceEncoderPrecision { fp16, int8, fp32 };

constexpr RawValueTable<SenseVoiceEncoderPrecision, 3> rawValueTable(SenseVoiceEncoderPrecision) {
    return {{{{SenseVoiceEncoderPrecision::fp16, "fp16"},
              {SenseVoiceEncoderPrecision::int8, "int8"},
              {SenseVoiceEncoderPrecision::fp32, "fp32"}}}};
}

// Where a build's encoder runs: the 32-bit build on every unit, the others on the CPU and the
// neural engine.
constexpr coreml::MLComputeUnits encoderComputeUnits(SenseVoiceEncoderPrecision precision) {
    return precision == SenseVoiceEncoderPrecision::fp32 ? coreml::MLComputeUnits::all
                                                         : coreml::MLComputeUnits::cpuAndNeuralEngine;
}

}  // namespace velomir
