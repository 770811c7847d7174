#pragma once
// The voice-activity detector's settings, carried model state and per-chunk result.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/VAD/VadConstants.hpp"

#include <vector>

namespace velomir {

struct VadConfig {
    // Probability at or above which a chunk counts as voice; also the start threshold of the
    // streaming events and the segmentation when no end threshold is configured.
    float defaultThreshold = 0.85f;
    bool debugMode = false;  // kept for callers; nothing here reads it
    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::cpuAndNeuralEngine;

    static VadConfig defaults() { return {}; }
    bool operator==(const VadConfig&) const = default;
};

// The recurrent model's state, handed from one chunk to the next.
struct VadState {
    std::vector<float> hiddenState = std::vector<float>(VadConstants::stateWidth, 0.0f);
    std::vector<float> cellState = std::vector<float>(VadConstants::stateWidth, 0.0f);
    // The last samples of the chunk just processed.
    std::vector<float> context = std::vector<float>(VadConstants::contextSize, 0.0f);

    static VadState initial() { return {}; }
    bool operator==(const VadState&) const = default;
};

struct VadResult {
    float probability = 0;
    bool isVoiceActive = false;
    double processingTime = 0;  // wall-clock seconds the chunk took
    VadState outputState;
};

}  // namespace velomir
