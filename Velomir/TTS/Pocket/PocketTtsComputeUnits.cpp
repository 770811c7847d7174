/*
 * Supplies the presets, defaults, hash and printable names used to choose where each Pocket model
 * runs. An unset field stays unset until resolved picks a default for it.
 */
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"

namespace velomir {

using coreml::MLComputeUnits;

const PocketTtsComputeUnits PocketTtsComputeUnits::automatic{};
const PocketTtsComputeUnits PocketTtsComputeUnits::gpuPreferred{
    MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU, MLComputeUnits::cpuAndGPU,
    MLComputeUnits::cpuOnly, MLComputeUnits::cpuAndGPU};

PocketTtsComputeUnits PocketTtsComputeUnits::uniform(MLComputeUnits units) {
    return {units, units, units, units, units};
}

PocketTtsComputeUnits::Resolved PocketTtsComputeUnits::resolved(PocketTtsModelPlacement placement) const {
    // Only the flow LM's default follows the placement; the Mimi encoder has no entry in the
    // result.
    const auto flowLMDefault = placement == PocketTtsModelPlacement::ane ? MLComputeUnits::cpuAndNeuralEngine
                                                                         : MLComputeUnits::all;
    return {conditioner.value_or(MLComputeUnits::all), flowLM.value_or(flowLMDefault),
            flowDecoder.value_or(MLComputeUnits::all), mimiDecoder.value_or(MLComputeUnits::cpuOnly)};
}

std::size_t hashValue(const PocketTtsComputeUnits& units) {
    std::size_t hash = 0;
    for (const auto& field : {units.conditioner, units.flowLM, units.flowDecoder, units.mimiDecoder,
                              units.mimiEncoder}) {
        // Unset is 0, a set value its raw value + 1.
        const std::size_t code = field ? static_cast<std::size_t>(coreml::rawValue(*field)) + 1 : 0;
        // Multiplying before adding makes the position count: code 1 in the last field alone gives
        // 1, in the fourth alone 31.
        hash = hash * 31 + code;
    }
    return hash;
}

std::string computeUnitsDescription(MLComputeUnits units) {
    // The name is looked up only when the raw value maps back to a known unit; an unmapped 9 gives
    // "unknown(9)".
    if (coreml::computeUnitsFromRawValue(coreml::rawValue(units)))
        return coreml::computeUnitsName(units);
    return "unknown(" + std::to_string(coreml::rawValue(units)) + ")";
}

}  // namespace velomir
