/*
 * Derives the id list, the vocabulary and the metadata from one word list and a few sizes, so the
 * files agree with the network on slots and ids.
 */
#include "tools/mlbundle/ScriptedTransducerFiles.hpp"

#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/EouBundles.hpp"

#include <string>

namespace mlbundle {

std::int64_t eouWordSlotCount() { return std::int64_t(eouWords().size()); }

// The order is a contract: a word's position is its slot, so the other ids must come after the
// words.
std::vector<double> eouWordIdsThen(std::initializer_list<std::int64_t> others) {
    std::vector<double> ids;
    for (const auto& word : eouWords()) ids.push_back(double(word.id));
    for (const auto id : others) ids.push_back(double(id));
    return ids;
}

void writeEouVocabulary(const std::filesystem::path& file, std::int64_t size) {
    nlohmann::json vocabulary = nlohmann::json::object();
    for (std::int64_t id = 0; id < size; ++id) vocabulary[std::to_string(id)] = "\u2581t" + std::to_string(id);
    // Runs after the placeholders so that the words' pieces replace them; a word id at or above
    // size would add an entry.
    for (const auto& word : eouWords()) vocabulary[std::to_string(word.id)] = word.piece;
    writeTextFile(file, vocabulary.dump(2));
}

void writeTransducerMetadata(const std::filesystem::path& file, const TransducerMetadata& common,
                             const nlohmann::json& extra) {
    nlohmann::json metadata = {{"sample_rate", 16000},
                               {"mel_features", common.melFeatures},
                               {"vocab_size", common.vocabSize},
                               {"blank_idx", common.vocabSize},
                               {"encoder_dim", common.encoderDim},
                               {"decoder_hidden", common.decoderHidden},
                               {"decoder_layers", common.decoderLayers}};
    // Merged last, so a field in extra replaces a common one of the same name.
    metadata.update(extra);
    writeTextFile(file, metadata.dump(2));
}

}  // namespace mlbundle
