#pragma once
// The model set of the end-of-utterance recognizer, one per chunk size, each a repository of
// the model cache (Repo::parakeetEou160 / 320 / 1280, kept in "parakeet-eou-streaming/<size>"):
// "streaming_encoder.mlmodelc", "decoder.mlmodelc", "joint_decision.mlmodelc" and "vocab.json"
// (the four the cache makes sure of), and the optional "decoder_joint_decision_fused.mlmodelc",
// used only when ORVEL_EOU_FUSED is exactly "1".
//
// The default base folder is <models folder>/"parakeet-eou-streaming", so a set lands in
// <models folder>/parakeet-eou-streaming/parakeet-eou-streaming/<size>.
#include "Velomir/ASR/Streaming/StreamingChunkSize.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <memory>
#include <string_view>

namespace coreml {
class MLModel;
}

namespace velomir {

class AppLogger;
class Tokenizer;

struct StreamingEouModels {
    static constexpr std::string_view fusedFile = "decoder_joint_decision_fused.mlmodelc";
    static constexpr std::string_view fusedSwitch = "ORVEL_EOU_FUSED";

    std::shared_ptr<coreml::MLModel> streamingEncoder;
    std::shared_ptr<coreml::MLModel> decoder;
    std::shared_ptr<coreml::MLModel> joint;
    std::shared_ptr<coreml::MLModel> fused;        // null: the separate decoder and joint
    std::shared_ptr<const Tokenizer> tokenizer;  // null: ids without pieces, no transcript

    static Repo repo(StreamingChunkSize size);
    static std::filesystem::path defaultBaseFolder();

    // Loads the set in `folder` with `configuration`: the three models, the vocabulary, and the
    // fused model when switched on and present (logged either way to `logger`). Throws the first
    // failure (the model's, the tokenizer's); nothing is kept then.
    static StreamingEouModels load(const std::filesystem::path& folder,
                                   const coreml::MLModelConfiguration& configuration, const AppLogger& logger);
};

}  // namespace velomir
