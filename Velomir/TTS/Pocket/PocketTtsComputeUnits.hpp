#pragma once
// Where each model of a Pocket voice pack runs. A field left unset takes the placement's
// default (resolved); the Mimi encoder's and the stateful model's defaults are applied where
// those models are opened.
#include "Platform/CoreML/MLModelConfiguration.hpp"
#include "Velomir/ModelHub/PocketTtsModelOptions.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace velomir {

struct PocketTtsComputeUnits {
    std::optional<coreml::MLComputeUnits> conditioner = std::nullopt;
    std::optional<coreml::MLComputeUnits> flowLM = std::nullopt;
    std::optional<coreml::MLComputeUnits> flowDecoder = std::nullopt;
    std::optional<coreml::MLComputeUnits> mimiDecoder = std::nullopt;
    std::optional<coreml::MLComputeUnits> mimiEncoder = std::nullopt;

    // The units of the four pack models, each the set value or the placement's default.
    struct Resolved {
        coreml::MLComputeUnits conditioner;
        coreml::MLComputeUnits flowLM;
        coreml::MLComputeUnits flowDecoder;
        coreml::MLComputeUnits mimiDecoder;
        bool operator==(const Resolved&) const = default;
    };
    Resolved resolved(PocketTtsModelPlacement placement) const;

    static PocketTtsComputeUnits uniform(coreml::MLComputeUnits units);
    static const PocketTtsComputeUnits automatic;
    // Conditioner, flow LM, flow decoder and Mimi encoder on CPU and GPU, Mimi decoder on CPU.
    static const PocketTtsComputeUnits gpuPreferred;

    bool operator==(const PocketTtsComputeUnits&) const = default;
};

// Covers the five fields in order; an unset field hashes apart from every set one.
std::size_t hashValue(const PocketTtsComputeUnits& units);

// "cpuOnly", "cpuAndGPU", "all", "cpuAndNeuralEngine", or "unknown(<raw value>)".
std::string computeUnitsDescription(coreml::MLComputeUnits units);

}  // namespace velomir

template <>
struct std::hash<velomir::PocketTtsComputeUnits> {
    std::size_t operator()(const velomir::PocketTtsComputeUnits& units) const {
        return velomir::hashValue(units);
    }
};
