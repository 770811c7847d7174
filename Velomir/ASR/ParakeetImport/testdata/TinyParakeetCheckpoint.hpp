/*
 * Writes a complete checkpoint folder whose config, vocabulary and weights derive from one set of
 * sizes, so the three files agree until a test asks for a change. The writer builds the config
 * first, then the vocabulary, then draws the tensors one after another from a single seeded
 * generator. It returns the drawn values, which a test can compare with what was made from the
 * folder. A separate helper counts leftover staging folders beside an output set.
 */
#pragma once
// A small Parakeet TDT checkpoint in its maker's form for the tests: config.json, tokenizer.json
// and model.safetensors with every tensor the set is made of under the maker's names, at small
// sizes, its values drawn (weights of spread 1 / √fan-in, norms near 1, batch-norm variances
// positive). Changes let a test damage one part of it.
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpoint.hpp"
#include "Velomir/Foundation/SplitMix64.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/Safetensors.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace velomir::testing {

// The heads divide the model width evenly, 16 / 2 = 8 per head. A blank of 12 leaves ids 0 to 11
// for vocabulary pieces.
inline ParakeetCheckpointSizes tinyParakeetSizes() {
    return {.melBands = 16, .model = 16, .heads = 2, .layers = 2, .feedForward = 32, .kernel = 3,
            .subsamplingChannels = 4, .decoderWidth = 8, .decoderLayers = 2, .blank = 12, .durations = {0, 1, 2, 3, 4}};
}

// The defaults change nothing. Tensor names in `shapes` and `nonFinite` take effect only when they
// equal a name from `ParakeetCheckpoint::tensorShapes`.
struct TinyCheckpointChanges {
    ParakeetCheckpointSizes sizes = tinyParakeetSizes();
    std::function<void(nlohmann::json&)> config = {};               // applied to config.json
    std::map<std::string, std::vector<std::int64_t>> shapes = {};   // tensors written at another shape
    std::vector<std::string> nonFinite = {};                        // tensors whose first value is NaN
    // 0 leaves the file whole.
    std::size_t cutWeightsTo = 0;                                // model.safetensors cut to this many bytes
    std::uint64_t seed = 7;
};

// The blank is the last id, so the vocabulary size is one more: blank 12 gives 13.
inline nlohmann::json tinyParakeetConfig(const ParakeetCheckpointSizes& s) {
    return {{"architectures", {"ParakeetForTDT"}},
            {"model_type", "parakeet_tdt"},
            {"blank_token_id", s.blank},
            {"vocab_size", s.blank + 1},
            {"decoder_hidden_size", s.decoderWidth},
            {"num_decoder_layers", s.decoderLayers},
            {"durations", s.durations},
            {"hidden_act", "relu"},
            {"encoder_config",
             {{"model_type", "parakeet_encoder"}, {"hidden_size", s.model}, {"num_attention_heads", s.heads},
              {"num_hidden_layers", s.layers}, {"intermediate_size", s.feedForward}, {"conv_kernel_size", s.kernel},
              {"num_mel_bins", s.melBands}, {"subsampling_conv_channels", s.subsamplingChannels},
              {"subsampling_conv_kernel_size", 3}, {"subsampling_conv_stride", 2}, {"subsampling_factor", 8},
              {"attention_bias", false}, {"convolution_bias", false}, {"scale_input", false}, {"hidden_act", "silu"}}}};
}

// The drawn values of one tensor of `shape`.
inline std::vector<float> tinyParakeetValues(const std::string& name, const std::vector<std::int64_t>& shape, SplitMix64& random) {
    std::size_t count = 1;
    for (auto size : shape) count *= std::size_t(size);
    // The order of these tests matters: a norm's variance and weight also contain "norm", so they
    // must be picked out before the general norm case, which centers on 0.
    const bool norm = name.find("norm") != std::string::npos;
    double center = 0, spread = 1;
    // Values stay around 0.5 to 1.5, hence above zero.
    if (name.ends_with("running_var")) center = 1, spread = 0.5;
    else if (norm && name.ends_with(".weight")) center = 1, spread = 0.2;
    else if (norm || name.ends_with(".bias") || name.ends_with("bias_u") || name.ends_with("bias_v")) spread = 0.1;
    else if (shape.size() > 1) {
        // Everything but the first dimension counts as fan-in: shape {32, 16} has 512 values,
        // fan-in 16 and spread 0.25.
        std::size_t fanIn = count / std::size_t(shape[0]);
        spread = 1 / std::sqrt(double(fanIn));
    }
    std::vector<float> values(count);
    // Each value takes one draw from the shared generator, so a tensor written with another
    // element count also shifts the values of the tensors after it.
    for (auto& value : values) value = float(center + spread * (2 * random.nextUniform53() - 1));
    return values;
}

// Writes the checkpoint into `folder` (created); returns every tensor's values by name.
inline std::map<std::string, std::vector<float>> writeTinyParakeetCheckpoint(const std::filesystem::path& folder,
                                                                            const TinyCheckpointChanges& changes = {}) {
    std::filesystem::create_directories(folder);
    nlohmann::json config = tinyParakeetConfig(changes.sizes);
    // The edit comes after the sizes are filled in and reaches the config alone; vocabulary and
    // tensors still follow `changes.sizes`.
    if (changes.config) changes.config(config);
    foundation::writeFileAtomically(folder / ParakeetCheckpoint::configFile, config.dump(2));
    nlohmann::json vocabulary = nlohmann::json::object();
    vocabulary["<unk>"] = 0;
    // Stops before the blank, which therefore has no piece in the vocabulary.
    for (std::int64_t id = 1; id < changes.sizes.blank; ++id) vocabulary["\u2581w" + std::to_string(id)] = id;
    const nlohmann::json tokenizer = {{"version", "1.0"}, {"model", {{"type", "BPE"}, {"vocab", vocabulary}, {"merges", nlohmann::json::array()}}}};
    foundation::writeFileAtomically(folder / ParakeetCheckpoint::tokenizerFile, tokenizer.dump());
    SplitMix64 random(changes.seed);
    std::map<std::string, std::vector<float>> values;
    std::vector<mlbundle::SafetensorsEntry> entries;
    for (auto [name, shape] : ParakeetCheckpoint::tensorShapes(changes.sizes)) {
        // `shape` is the loop's own copy. The replacement is used for both the drawn values and
        // the file entry, so the weights file stays consistent in itself and differs only from the
        // shape the sizes call for.
        if (const auto other = changes.shapes.find(name); other != changes.shapes.end()) shape = other->second;
        auto tensor = tinyParakeetValues(name, shape, random);
        // Set before the bytes are made and the values stored, so the returned map holds the NaN
        // too, and NaN never compares equal to itself.
        for (const auto& bad : changes.nonFinite)
            if (bad == name) tensor.front() = std::numeric_limits<float>::quiet_NaN();
        // The bytes must be taken before the next line moves the values away.
        entries.push_back({name, "F32", shape, mlbundle::littleEndianBytes(tensor)});
        values[name] = std::move(tensor);
    }
    // An integer scalar, written with an empty shape, that is not among the returned values.
    entries.push_back({"encoder.layers.0.conv.norm.num_batches_tracked", "I64", {}, mlbundle::littleEndianBytes(std::int64_t{1000})});
    std::string weights = mlbundle::safetensorsFile(entries);
    // Cutting the finished bytes leaves the header describing more data than the file holds. The
    // returned values remain complete.
    if (changes.cutWeightsTo) weights.resize(changes.cutWeightsTo);
    foundation::writeFileAtomically(folder / ParakeetCheckpoint::weightsFile, weights);
    return values;
}

// The staging folders a making of `set` left beside it (foundation::StagedFolder's).
inline int stagingFoldersBeside(const std::filesystem::path& set) {
    // Errors go to `error` instead of being thrown, so a parent folder that doesn't exist counts
    // as 0.
    int count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it(set.parent_path(), error), end; !error && it != end; it.increment(error))
        count += it->path().filename().string().starts_with(set.filename().string() + ".partial-");
    return count;
}

}  // namespace velomir::testing
