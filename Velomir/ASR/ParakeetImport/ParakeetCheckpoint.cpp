/*
 * Opens a checkpoint folder in three steps, each resting on the one before: the configuration
 * gives the sizes, the sizes give the shape each tensor must have, and the blank id says how many
 * pieces the tokenizer must supply. What does not fit is refused with the file and the field or
 * tensor named, so the program writers can use sizes and tensors without checking them again. Only
 * the tensors' values are left for later: they are read, and tested for being finite, one tensor
 * at a time on request.
 */
#include "Velomir/ASR/ParakeetImport/ParakeetCheckpoint.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/LittleEndian.hpp"

#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using Json = nlohmann::json;
using Shape = std::vector<std::int64_t>;

// Far above the maker's files: a configuration of 1 KB, a tokenizer of 1.2 MB.
constexpr std::uintmax_t kMaximumCheckpointConfigBytes = std::uintmax_t{1} << 20;
constexpr std::uintmax_t kMaximumTokenizerBytes = std::uintmax_t{64} << 20;
// Bounds every size so that the products of the shapes stay far inside 64 bits.
constexpr std::int64_t kLargestCheckpointSize = std::int64_t{1} << 20;

// Gives "[4, 1, 3, 3]" for a message, and "[]" for a scalar's empty shape.
std::string checkpointShapeText(const Shape& shape) {
    std::string text = "[";
    for (std::size_t k = 0; k < shape.size(); ++k) text += (k ? ", " : "") + std::to_string(shape[k]);
    return text + "]";
}

// Only parse errors are reworded to name the file; a failure to read it passes through as it was
// thrown.
Json checkpointJson(const std::filesystem::path& file, std::uintmax_t maximumBytes) {
    const auto bytes = foundation::readFileBytes(file, maximumBytes);
    try {
        return Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& error) {
        throw ParakeetCheckpointError(file.filename().string() + " is not JSON (" + error.what() + ")");
    }
}

// The configuration's fields, each refusal naming the field as config.json writes it.
class CheckpointConfigFields {
public:
    CheckpointConfigFields(const Json& object, std::string prefix) : object_(object), prefix_(std::move(prefix)) {
        if (!object_.is_object()) fail(prefix_.empty() ? "the file" : prefix_.substr(0, prefix_.size() - 1), "not an object");
    }

    // Never returns for a missing key, because fail throws; the reference points into the parsed
    // configuration.
    const Json& at(const std::string& key) const {
        const auto found = object_.find(key);
        if (found == object_.end()) fail(key, "missing");
        return *found;
    }
    std::int64_t size(const std::string& key) const {
        const Json& value = at(key);
        // A number written as 24.0 is not an integer and is refused. An unsigned value beyond the
        // signed range turns negative in the conversion and fails the lower bound.
        if (!value.is_number_integer() || value.get<std::int64_t>() < 1 || value.get<std::int64_t>() > kLargestCheckpointSize)
            fail(key, value.dump() + ", not a size from 1 to " + std::to_string(kLargestCheckpointSize));
        return value.get<std::int64_t>();
    }
    // For settings the programs build in and cannot vary. With absentMeansExpected a missing key
    // passes, but one that is present must still match, so an explicit null is refused.
    void require(const std::string& key, const Json& expected, bool absentMeansExpected = false) const {
        if (absentMeansExpected && !object_.contains(key)) return;
        const Json& value = at(key);
        if (value != expected) fail(key, value.dump() + "; the recognizer's set is made with " + expected.dump());
    }
    // The prefix gives the full path, as in "encoder_config.hidden_size".
    [[noreturn]] void fail(const std::string& key, const std::string& problem) const {
        throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::configFile) + ": " + prefix_ + key + " is " + problem);
    }
    const std::string& prefix() const noexcept { return prefix_; }

private:
    // A reference into the parsed JSON, which must outlive this object.
    const Json& object_;
    std::string prefix_;
};

ParakeetCheckpointSizes checkpointSizes(const std::filesystem::path& file) {
    // Kept in a local for the whole function, since the field readers below only refer to it.
    const Json config = checkpointJson(file, kMaximumCheckpointConfigBytes);
    const CheckpointConfigFields top(config, "");
    top.require("model_type", "parakeet_tdt");
    // The joint writes its activation as a fixed relu, so another one could not be honoured.
    top.require("hidden_act", "relu", true);
    const CheckpointConfigFields encoder(top.at("encoder_config"), "encoder_config.");
    encoder.require("scale_input", false, true);
    encoder.require("attention_bias", false);
    encoder.require("convolution_bias", false);
    encoder.require("hidden_act", "silu", true);
    // A factor of 8 is three halvings, one for each of the strided stages 0, 2 and 5 in
    // tensorShapes, whose kernels are 3 by 3.
    encoder.require("subsampling_factor", 8);
    encoder.require("subsampling_conv_kernel_size", 3);
    encoder.require("subsampling_conv_stride", 2);
    ParakeetCheckpointSizes sizes;
    sizes.melBands = encoder.size("num_mel_bins");
    sizes.model = encoder.size("hidden_size");
    sizes.heads = encoder.size("num_attention_heads");
    sizes.layers = encoder.size("num_hidden_layers");
    sizes.feedForward = encoder.size("intermediate_size");
    sizes.kernel = encoder.size("conv_kernel_size");
    sizes.subsamplingChannels = encoder.size("subsampling_conv_channels");
    sizes.decoderWidth = top.size("decoder_hidden_size");
    sizes.decoderLayers = top.size("num_decoder_layers");
    sizes.blank = top.size("blank_token_id");
    // The mel axis is halved three times, and the front's linear layer takes channels · (bands /
    // 8) inputs: 80 bands leave 10, while 84 would not divide evenly.
    if (sizes.melBands % 8) encoder.fail("num_mel_bins", std::to_string(sizes.melBands) + ", not a multiple of 8");
    // The heads must share the width evenly, and an even share also makes the whole width even, as
    // the sine and cosine pairs of the position encodings need. A width of 1024 with 8 heads gives
    // 128 each.
    if (sizes.model % sizes.heads || (sizes.model / sizes.heads) % 2)
        encoder.fail("hidden_size", std::to_string(sizes.model) + ", not an even width for each of the " +
                                        std::to_string(sizes.heads) + " heads");
    // An odd kernel has a centre frame and reaches equally far to both sides: 9 covers 4 before
    // and 4 after.
    if (sizes.kernel % 2 == 0) encoder.fail("conv_kernel_size", std::to_string(sizes.kernel) + ", not odd");
    // Makes the blank the last id. The embedding's row count and the place where the joint's
    // tokens end and its durations begin are both worked out as blank + 1.
    const std::int64_t tokens = top.size("vocab_size");
    if (tokens != sizes.blank + 1)
        top.fail("vocab_size", std::to_string(tokens) + ", not blank_token_id + 1 (" + std::to_string(sizes.blank + 1) + ")");
    const Json& durations = top.at("durations");
    if (!durations.is_array() || durations.empty() || durations.size() > 64) top.fail("durations", "not a list of 1 to 64 frame counts");
    for (const Json& duration : durations) {
        // Zero is a valid duration: it emits a token without moving on to another frame.
        if (!duration.is_number_integer() || duration.get<std::int64_t>() < 0 || duration.get<std::int64_t>() > 1000)
            top.fail("durations", durations.dump() + ", not a list of frame counts");
        // The order is kept, because the joint's duration output is an index into this list.
        sizes.durations.push_back(duration.get<std::int64_t>());
    }
    return sizes;
}

// The pieces of the ids below `blank` from a tokenizer.json's model vocabulary: an object of
// piece to id (BPE, WordPiece) or a list of [piece, score] pairs in id order (Unigram).
std::vector<std::string> checkpointPieces(const std::filesystem::path& file, std::int64_t blank) {
    const Json tokenizer = checkpointJson(file, kMaximumTokenizerBytes);
    const std::string name = file.filename().string();
    const auto model = tokenizer.find("model");
    // Looking up a key in JSON that is not an object finds nothing, so a file with a list at the
    // top ends in the same refusal. The pointer refers into `tokenizer`, which lives to the end of
    // the function.
    const Json* vocabulary = model != tokenizer.end() && model->is_object() && model->contains("vocab")
                                 ? &(*model)["vocab"] : nullptr;
    if (!vocabulary || !(vocabulary->is_object() || vocabulary->is_array()))
        throw ParakeetCheckpointError(name + ": no model.vocab object or list");
    std::vector<std::string> pieces(static_cast<std::size_t>(blank));
    // Kept apart from the pieces, because an empty piece would otherwise look like a missing one.
    std::vector<bool> seen(static_cast<std::size_t>(blank), false);
    const auto place = [&](std::int64_t id, const Json& piece) {
        // The blank and ids above it are skipped without complaint, as are negative ids and pieces
        // that are not text. If two pieces claim one id, the later one stays.
        if (id < 0 || id >= blank || !piece.is_string()) return;
        pieces[std::size_t(id)] = piece.get<std::string>();
        seen[std::size_t(id)] = true;
    };
    if (vocabulary->is_object()) {
        for (const auto& [piece, id] : vocabulary->items())
            if (id.is_number_integer()) place(id.get<std::int64_t>(), Json(piece));
    } else {
        std::int64_t id = 0;
        for (const Json& entry : *vocabulary) {
            // An entry's position is its id, so the count goes on even past an entry that cannot
            // be read; that id is then reported as missing, and the later ones do not shift.
            if (entry.is_array() && !entry.empty()) place(id, entry[0]);
            ++id;
        }
    }
    // Ids with gaps are refused as a whole, so each id below the blank indexes a real piece in the
    // result.
    const auto missing = std::count(seen.begin(), seen.end(), false);
    if (missing)
        throw ParakeetCheckpointError(name + ": " + std::to_string(missing) + " of the " + std::to_string(blank) +
                                      " ids below the blank have no piece");
    return pieces;
}

void requireCheckpointShapes(const SafetensorsFile& weights, const ParakeetCheckpointSizes& sizes) {
    // Goes through the required tensors, not the file's, so extra tensors in the file do no harm.
    for (const auto& [name, shape] : ParakeetCheckpoint::tensorShapes(sizes)) {
        const SafetensorsTensor* found = weights.find(name);
        if (!found)
            throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::weightsFile) + ": tensor '" + name + "' is missing");
        if (found->shape != shape)
            throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::weightsFile) + ": tensor '" + name + "' is " +
                                          checkpointShapeText(found->shape) + ", not the " + checkpointShapeText(shape) + " " +
                                          ParakeetCheckpoint::configFile + " gives it");
        // The file may store any of these three types; tensor() hands the values out as fp32 in
        // each case.
        if (found->dtype != "F32" && found->dtype != "F16" && found->dtype != "BF16")
            throw ParakeetCheckpointError(std::string(ParakeetCheckpoint::weightsFile) + ": tensor '" + name +
                                          "' is of the type " + found->dtype + ", not a floating type");
    }
}

}  // namespace

// The single list of the tensors and shapes the set needs, derived from the sizes alone. A tensor
// the program writers ask for has to be listed here, or its presence and shape go unchecked at
// opening.
std::map<std::string, Shape> ParakeetCheckpoint::tensorShapes(const ParakeetCheckpointSizes& s) {
    const std::int64_t C = s.subsamplingChannels, D = s.model, W = s.decoderWidth, F = s.feedForward;
    std::map<std::string, Shape> shapes;
    const std::string sub = "encoder.subsampling.";
    // Stage 0 reads the single channel of the spectrogram, and stages 2 and 5 filter each channel
    // by itself, so the second extent is 1 in all three.
    for (const char* stage : {"0", "2", "5"}) {
        shapes[sub + "layers." + stage + ".weight"] = {C, 1, 3, 3};
        shapes[sub + "layers." + stage + ".bias"] = {C};
    }
    for (const char* stage : {"3", "6"}) {
        shapes[sub + "layers." + stage + ".weight"] = {C, C, 1, 1};
        shapes[sub + "layers." + stage + ".bias"] = {C};
    }
    shapes[sub + "linear.weight"] = {D, C * (s.melBands / 8)};
    shapes[sub + "linear.bias"] = {D};
    for (std::int64_t i = 0; i < s.layers; ++i) {
        const std::string p = "encoder.layers." + std::to_string(i) + ".";
        for (const char* norm : {"norm_feed_forward1", "norm_self_att", "norm_conv", "norm_feed_forward2", "norm_out"}) {
            shapes[p + norm + ".weight"] = {D};
            shapes[p + norm + ".bias"] = {D};
        }
        for (const char* ff : {"feed_forward1", "feed_forward2"}) {
            shapes[p + ff + ".linear1.weight"] = {F, D};
            shapes[p + ff + ".linear2.weight"] = {D, F};
        }
        for (const char* projection : {"q_proj", "k_proj", "v_proj", "o_proj", "relative_k_proj"})
            shapes[p + "self_attn." + projection + ".weight"] = {D, D};
        shapes[p + "self_attn.bias_u"] = {s.heads, D / s.heads};
        shapes[p + "self_attn.bias_v"] = {s.heads, D / s.heads};
        // Twice the width, because the gated linear unit that follows uses one half to gate the
        // other and gives D channels again.
        shapes[p + "conv.pointwise_conv1.weight"] = {2 * D, D, 1};
        shapes[p + "conv.depthwise_conv.weight"] = {D, 1, s.kernel};
        shapes[p + "conv.pointwise_conv2.weight"] = {D, D, 1};
        for (const char* statistic : {"running_mean", "running_var", "weight", "bias"}) shapes[p + "conv.norm." + statistic] = {D};
    }
    shapes["decoder.embedding.weight"] = {s.blank + 1, W};
    for (std::int64_t l = 0; l < s.decoderLayers; ++l) {
        const std::string layer = std::to_string(l);
        // Four gates of W outputs stacked as rows, which writeDecoder splits again after the
        // products.
        shapes["decoder.lstm.weight_ih_l" + layer] = {4 * W, W};
        shapes["decoder.lstm.weight_hh_l" + layer] = {4 * W, W};
        shapes["decoder.lstm.bias_ih_l" + layer] = {4 * W};
        shapes["decoder.lstm.bias_hh_l" + layer] = {4 * W};
    }
    shapes["decoder.decoder_projector.weight"] = {W, W};
    shapes["decoder.decoder_projector.bias"] = {W};
    shapes["encoder_projector.weight"] = {W, D};
    shapes["encoder_projector.bias"] = {W};
    // One head row for each token, the blank included, then one for each duration.
    const auto outputs = s.blank + 1 + std::int64_t(s.durations.size());
    shapes["joint.head.weight"] = {outputs, W};
    shapes["joint.head.bias"] = {outputs};
    return shapes;
}

// The shapes are checked before the tokenizer is read, so a wrong weights file is the one reported
// when both are at fault.
ParakeetCheckpoint::ParakeetCheckpoint(const std::filesystem::path& folder)
    : sizes_(checkpointSizes(folder / configFile)), weights_(folder / weightsFile) {
    requireCheckpointShapes(weights_, sizes_);
    pieces_ = checkpointPieces(folder / tokenizerFile, sizes_.blank);
}

std::vector<float> ParakeetCheckpoint::tensor(const std::string& name) const {
    const SafetensorsTensor* entry = weights_.find(name);
    // A name the file does not hold is a mistake in the calling code, since the tensors the set
    // needs were found at opening; hence a logic error.
    if (!entry) throw std::logic_error("the set asks for " + name + ", which the checkpoint's tensors do not name");
    std::vector<float> values = weights_.floats(*entry);
    // Released only after the values are in a vector of their own, so going through the tensors
    // one by one does not keep them all in memory.
    weights_.release(*entry);
    // Tested at each read and not at opening, so a bad value only shows while a program is being
    // written. One NaN or infinity would spread through the products that use it.
    if (!foundation::allFinite(values))
        throw ParakeetCheckpointError(std::string(weightsFile) + ": tensor '" + name + "' holds a value that is not a finite number");
    return values;
}

}  // namespace velomir
