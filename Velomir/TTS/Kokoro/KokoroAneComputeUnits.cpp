/*
 * Maps a preset to the compute units of the seven stages. The named layouts all go through split,
 * and the default one is chosen on each call by asking the process-wide version reader.
 */
#include "Velomir/TTS/Kokoro/KokoroAneComputeUnits.hpp"


namespace velomir {

namespace {

using Units = coreml::MLComputeUnits;

// Handed out as a mutable reference so that the setter replaces the same object the getter
// returns.
OperatingSystemVersionReader& reader() {
    static OperatingSystemVersionReader shared = [] { return std::optional<OperatingSystemVersion>(); };
    return shared;
}

// The values follow the member order of the struct, so tails lands on noise and tail; reordering
// the members would silently move them.
KokoroAneComputeUnits split(Units main, Units tails) { return {main, main, main, main, tails, main, tails}; }

}  // namespace

const OperatingSystemVersionReader& operatingSystemVersionReader() { return reader(); }

void setOperatingSystemVersionReader(OperatingSystemVersionReader replacement) {
    // Calling an empty std::function throws, so an empty replacement becomes a reader without a
    // version.
    reader() = replacement ? std::move(replacement)
                           : OperatingSystemVersionReader([] { return std::optional<OperatingSystemVersion>(); });
}

KokoroAneComputeUnits KokoroAneComputeUnits::defaultUnits() {
    const auto version = operatingSystemVersionReader()();
    // Version 26 or no version gives the GPU layout, 27 the CPU one.
    return version && version->major >= 27 ? aneTailCpu() : aneTailGpu();
}
KokoroAneComputeUnits KokoroAneComputeUnits::allAne() { return split(Units::cpuAndNeuralEngine, Units::cpuAndNeuralEngine); }
KokoroAneComputeUnits KokoroAneComputeUnits::cpuAndGpu() { return split(Units::cpuAndGPU, Units::cpuAndGPU); }
KokoroAneComputeUnits KokoroAneComputeUnits::cpuOnly() { return split(Units::cpuOnly, Units::cpuOnly); }
KokoroAneComputeUnits KokoroAneComputeUnits::aneTailGpu() { return split(Units::cpuAndNeuralEngine, Units::cpuAndGPU); }
KokoroAneComputeUnits KokoroAneComputeUnits::aneTailCpu() { return split(Units::cpuAndNeuralEngine, Units::cpuOnly); }

KokoroAneComputeUnits KokoroAneComputeUnits::fromPreset(TtsComputeUnitPreset preset) {
    switch (preset) {
    case TtsComputeUnitPreset::allAne: return allAne();
    case TtsComputeUnitPreset::cpuAndGpu: return cpuAndGpu();
    case TtsComputeUnitPreset::cpuOnly: return cpuOnly();
    case TtsComputeUnitPreset::aneTailGpu: return aneTailGpu();
    // Leaves the switch for the shared return below, as would a value outside the enumeration.
    case TtsComputeUnitPreset::defaultPreset: break;
    }
    return defaultUnits();
}

}  // namespace velomir
