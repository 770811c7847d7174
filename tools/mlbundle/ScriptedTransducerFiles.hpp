#pragma once
// What the scripted RNN-T sets (the end-of-utterance, Nemotron, Nemotron multilingual and Unified
// sets) write alike around their transducer: the ids their prediction network tells apart, the
// vocabulary that spells the script's words (eouWords()), and the metadata.json fields every such
// set carries.
// Included by the writers' sources only (it brings nlohmann::json).
#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

namespace mlbundle {

// The script's word slots: one per word of eouWords().
std::int64_t eouWordSlotCount();
// The words' ids in slot order, then `others` (the end token, the blank): ScriptedPredictor's
// fedIds and the joint's token table.
std::vector<double> eouWordIdsThen(std::initializer_list<std::int64_t> others);

// A JSON object of ids 0..size-1 (as text keys) to "▁t<id>", the words' own pieces at their ids,
// indented by 2: vocab.json or tokenizer.json.
void writeEouVocabulary(const std::filesystem::path& file, std::int64_t size);

struct TransducerMetadata {
    std::int64_t melFeatures = 0;
    std::int64_t vocabSize = 0;  // also the blank's id
    std::int64_t encoderDim = 0;
    std::int64_t decoderHidden = 0;
    std::int64_t decoderLayers = 0;
};
// metadata.json: sample_rate 16000 and the fields above (mel_features, vocab_size, blank_idx,
// encoder_dim, decoder_hidden, decoder_layers), with the set's own `extra` fields, keys sorted,
// indented by 2.
void writeTransducerMetadata(const std::filesystem::path& file, const TransducerMetadata& common,
                             const nlohmann::json& extra);

}  // namespace mlbundle
