#pragma once
// The English Nemotron streaming recognizer's model set, one per chunk size, each a repository of
// the model cache (Repo::nemotronStreaming2240 / 1120 / 560, kept in
// "nemotron-streaming/<size>ms"): "encoder/encoder_int8.mlmodelc", "decoder.mlmodelc",
// "joint.mlmodelc" and "tokenizer.json" (the four the cache makes sure of), and the optional
// "metadata.json" (the geometry; without it the built-in 2240 ms one) and
// "decoder_joint.mlmodelc" (the fused prediction and joint network, used for every step when
// present).
#include "Velomir/ASR/Streaming/Nemotron/NemotronMelExtractor.hpp"
#include "Velomir/ASR/Streaming/Nemotron/NemotronStreamingConfig.hpp"
#include "Velomir/ModelHub/ModelNameSet.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <memory>
#include <optional>

namespace coreml {
class MLModel;
}

namespace velomir {

class AppLogger;
class Tokenizer;

struct StreamingNemotronModels {
    NemotronStreamingConfig config;
    std::optional<NemotronMelExtractor> melExtractor;
    std::shared_ptr<coreml::MLModel> encoder, decoder, joint;
    std::shared_ptr<coreml::MLModel> decoderJoint;  // null: the separate decoder and joint
    std::shared_ptr<const Tokenizer> tokenizer;

    // The files the model cache makes sure of before a load.
    static const ModelNames::NameSet& requiredFiles();

    // Reads the folder's geometry (starting from `config`, kept when there is no metadata.json;
    // logged "Loaded config: <ms>ms chunks, <frames> mel frames") and checks it, then loads the
    // models with `configuration` and the tokenizer. Throws the first failure; nothing is kept.
    static StreamingNemotronModels load(const std::filesystem::path& folder, NemotronStreamingConfig config,
                                        const coreml::MLModelConfiguration& configuration, const AppLogger& logger);
};

}  // namespace velomir
