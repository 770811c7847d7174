#pragma once
// A named choice of compute units that a caller hands to a synthesis engine, as a setting, a
// command-line word or one Core ML compute-unit setting for all of an engine's models. On this
// platform every setting runs on the CPU; the choice still travels to the model configurations.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/Foundation/RawValues.hpp"

#include <optional>
#include <string_view>

namespace velomir {

enum class TtsComputeUnitPreset {
    defaultPreset,  // raw value "default": each engine places its models its own way
    allAne,
    cpuAndGpu,
    cpuOnly,
    aneTailGpu,  // the engine's tail models on the GPU, the rest on the neural engine
};

// Raw values are the case names ("default" for defaultPreset); fromRawValue matches exactly.
constexpr RawValueTable<TtsComputeUnitPreset, 5> rawValueTable(TtsComputeUnitPreset) {
    return {{{{TtsComputeUnitPreset::defaultPreset, "default"},
              {TtsComputeUnitPreset::allAne, "allAne"},
              {TtsComputeUnitPreset::cpuAndGpu, "cpuAndGpu"},
              {TtsComputeUnitPreset::cpuOnly, "cpuOnly"},
              {TtsComputeUnitPreset::aneTailGpu, "aneTailGpu"}}}};
}

// "default", "all-ane", "cpu-and-gpu", "cpu-only", "ane-tail-gpu".
std::string_view cliValue(TtsComputeUnitPreset preset);
// The preset a command-line word names, its letter case ignored and nothing else forgiven (no
// trimming, no "_" for "-"): the command-line values and a few other spellings ("cpu", "gpu",
// "m5", ...); nothing for any other word.
std::optional<TtsComputeUnitPreset> presetFromCliValue(std::string_view text);
// The one compute-unit setting the preset stands for; nothing for defaultPreset and aneTailGpu,
// which name none (and never `all`).
std::optional<coreml::MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset);

}  // namespace velomir
