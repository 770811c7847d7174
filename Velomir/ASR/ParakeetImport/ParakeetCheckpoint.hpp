#pragma once
// A Parakeet TDT checkpoint in its maker's transformers form, read for making the recognizer's
// set: config.json (the sizes), tokenizer.json (the pieces) and model.safetensors (the weights,
// mapped and read one tensor at a time). Opening checks the configuration and every tensor the
// set needs against the shape the configuration gives it, before any weight is read, so a
// checkpoint that does not fit is refused at once and by name.
#include "Velomir/Foundation/SafetensorsFile.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

// What makes a checkpoint unusable, with the file and what is wrong in it ("config.json:
// encoder_config.hidden_size is 1000, not a multiple of num_attention_heads 8").
class ParakeetCheckpointError : public std::runtime_error {
public:
    explicit ParakeetCheckpointError(const std::string& description) : std::runtime_error(description) {}
};

// The sizes config.json gives.
struct ParakeetCheckpointSizes {
    std::int64_t melBands = 0;             // encoder_config.num_mel_bins, a multiple of 8
    std::int64_t model = 0;                // encoder_config.hidden_size
    std::int64_t heads = 0;                // encoder_config.num_attention_heads
    std::int64_t layers = 0;               // encoder_config.num_hidden_layers
    std::int64_t feedForward = 0;          // encoder_config.intermediate_size
    std::int64_t kernel = 0;               // encoder_config.conv_kernel_size, odd
    std::int64_t subsamplingChannels = 0;  // encoder_config.subsampling_conv_channels
    std::int64_t decoderWidth = 0;         // decoder_hidden_size
    std::int64_t decoderLayers = 0;        // num_decoder_layers
    std::int64_t blank = 0;                // blank_token_id: the tokens are the ids below it
    std::vector<std::int64_t> durations;   // the frames each duration output advances
    bool operator==(const ParakeetCheckpointSizes&) const = default;
};

class ParakeetCheckpoint {
public:
    static constexpr const char* configFile = "config.json";
    static constexpr const char* weightsFile = "model.safetensors";
    static constexpr const char* tokenizerFile = "tokenizer.json";

    // Reads the three files of `folder`. Throws ParakeetCheckpointError for a configuration of
    // another model or of a form the set cannot take (scaled input, attention or convolution
    // biases, another subsampling), a tensor that is missing or of another shape than the
    // configuration gives it, a tokenizer without every id below the blank; SafetensorsDefect
    // for a damaged weights file (a tensor running past its end among them); foundation::Error
    // for a file that cannot be read.
    explicit ParakeetCheckpoint(const std::filesystem::path& folder);

    const ParakeetCheckpointSizes& sizes() const noexcept { return sizes_; }
    // The shape of every tensor the set is made of, by its name in the checkpoint.
    static std::map<std::string, std::vector<std::int64_t>> tensorShapes(const ParakeetCheckpointSizes& sizes);
    // One tensor's values, row-major (checked at opening to be of its shape), its pages handed
    // back once read; ParakeetCheckpointError when a value is not a finite number.
    std::vector<float> tensor(const std::string& name) const;
    // The tokenizer's piece of every id below the blank, in id order.
    const std::vector<std::string>& pieces() const noexcept { return pieces_; }

private:
    ParakeetCheckpointSizes sizes_;
    SafetensorsFile weights_;
    std::vector<std::string> pieces_;
};

}  // namespace velomir
