/*
 * Maps presets to command-line words, words back to presets, and presets to a single Core ML
 * setting. Each preset's word from cliValue is also among the spellings that presetFromCliValue
 * accepts, so a printed word parses back to the same preset; a new preset needs an entry in both.
 */
#include "Velomir/TTS/FrontEnd/TtsComputeUnitPreset.hpp"

#include "Platform/Unicode/UnicodeText.hpp"

#include <array>
#include <utility>

namespace velomir {

std::string_view cliValue(TtsComputeUnitPreset preset) {
    switch (preset) {
        case TtsComputeUnitPreset::defaultPreset: return "default";
        case TtsComputeUnitPreset::allAne: return "all-ane";
        case TtsComputeUnitPreset::cpuAndGpu: return "cpu-and-gpu";
        case TtsComputeUnitPreset::cpuOnly: return "cpu-only";
        case TtsComputeUnitPreset::aneTailGpu: return "ane-tail-gpu";
    }
    return "default";
}

std::optional<TtsComputeUnitPreset> presetFromCliValue(std::string_view text) {
    using enum TtsComputeUnitPreset;
    // Spellings are written in lower case because the input is folded before the comparison. The
    // array size must equal the number of entries: a larger one would add empty spellings paired
    // with the first preset, and "" would then parse as defaultPreset.
    static constexpr std::array<std::pair<std::string_view, TtsComputeUnitPreset>, 13> forms{{
        {"default", defaultPreset},
        {"all-ane", allAne}, {"ane", allAne}, {"neural-engine", allAne},
        {"cpu-and-gpu", cpuAndGpu}, {"cpuandgpu", cpuAndGpu}, {"gpu", cpuAndGpu},
        {"cpu-only", cpuOnly}, {"cpu", cpuOnly}, {"cpuonly", cpuOnly},
        {"ane-tail-gpu", aneTailGpu}, {"anetailgpu", aneTailGpu}, {"m5", aneTailGpu},
    }};
    const std::string word = unicode::lowercased(text);
    for (const auto& [form, preset] : forms)
        if (form == word) return preset;
    return std::nullopt;
}

std::optional<coreml::MLComputeUnits> uniformUnits(TtsComputeUnitPreset preset) {
    switch (preset) {
        case TtsComputeUnitPreset::allAne: return coreml::MLComputeUnits::cpuAndNeuralEngine;
        case TtsComputeUnitPreset::cpuAndGpu: return coreml::MLComputeUnits::cpuAndGPU;
        case TtsComputeUnitPreset::cpuOnly: return coreml::MLComputeUnits::cpuOnly;
        case TtsComputeUnitPreset::defaultPreset:
        case TtsComputeUnitPreset::aneTailGpu: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace velomir
