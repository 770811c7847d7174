#pragma once
// Where each of the seven Kokoro stages runs. The default follows the operating system's major
// version (noise and tail on the GPU below 27, on the CPU from 27 on); this platform has no such
// version, so the reader answers none and the below-27 form applies unless a test injects one.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/TTS/FrontEnd/TtsComputeUnitPreset.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"

#include <functional>
#include <optional>

namespace velomir {

struct OperatingSystemVersion {
    int major = 0, minor = 0, patch = 0;
};
using OperatingSystemVersionReader = std::function<std::optional<OperatingSystemVersion>()>;

// The process-wide reader (none: answers no version); setting an empty one restores it.
const OperatingSystemVersionReader& operatingSystemVersionReader();
void setOperatingSystemVersionReader(OperatingSystemVersionReader reader);

struct KokoroAneComputeUnits {
    using Units = coreml::MLComputeUnits;
    Units albert, postAlbert, alignment, prosody, noise, vocoder, tail;

    Units of(KokoroAneStage stage) const { return stageField(*this, stage); }
    bool operator==(const KokoroAneComputeUnits&) const = default;

    static KokoroAneComputeUnits defaultUnits();
    static KokoroAneComputeUnits allAne();
    static KokoroAneComputeUnits cpuAndGpu();
    static KokoroAneComputeUnits cpuOnly();
    static KokoroAneComputeUnits aneTailGpu();
    static KokoroAneComputeUnits aneTailCpu();
    static KokoroAneComputeUnits fromPreset(TtsComputeUnitPreset preset);
};

}  // namespace velomir
