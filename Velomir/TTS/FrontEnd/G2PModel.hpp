#pragma once
// The English grapheme-to-phoneme model: a small neural encoder-decoder that spells a word the
// pronunciation lexicons do not know as phoneme symbols. Its files, "g2p_vocab.json",
// "G2PEncoder.mlmodelc" and "G2PDecoder.mlmodelc", are downloaded by the Kokoro engine into the
// synthesis cache root's Models/kokoro; this model only reads them, on the CPU.
//
//   encoder: "input_ids" [1, L] int32 -> "encoder_hidden_states"
//   decoder: "decoder_input_ids" [1, T] int32, "encoder_hidden_states", "position_ids" [1, T]
//            int32 (2 ... T + 1), "causal_mask" [1, T, T] fp32 (-10000 above the diagonal)
//            -> "logits" [1, T, V]
//
// Decoding is greedy from the begin id, one decoder run over the whole prefix per step, until the
// end id or 64 ids. Calls are serialized (one lock); shared() is the process-wide instance.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/G2PVocabulary.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class G2PModel {
public:
    class G2PModelError : public std::runtime_error {
    public:
        enum class Case { vocabLoadFailed, modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
        // "Failed to load G2P g2p_vocab.json: " + message.
        static G2PModelError vocabLoadFailed(const std::string& message);
        // "Failed to load G2P CoreML model: " + message.
        static G2PModelError modelLoadFailed(const std::string& message);
        static G2PModelError encoderPredictionFailed();  // "G2P encoder prediction failed."
        static G2PModelError decoderPredictionFailed();  // "G2P decoder prediction failed."
        Case errorCase() const noexcept { return case_; }

    private:
        G2PModelError(Case errorCase, const std::string& description)
            : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    static constexpr int maxDecodeSteps = 64;
    static constexpr std::uintmax_t maximumVocabularyBytes = 16u << 20;

    // The process-wide model over the synthesis cache root's Models/kokoro.
    static G2PModel& shared();

    // A model whose files are in the folder `modelsFolder` gives at each load (by default the
    // synthesis cache root's Models/kokoro).
    explicit G2PModel(std::function<std::filesystem::path()> modelsFolder);
    // A model already loaded (made in code, say).
    G2PModel(G2PVocabulary vocabulary, std::shared_ptr<const coreml::MLModel> encoder,
             std::shared_ptr<const coreml::MLModel> decoder);

    // Reads the vocabulary, then checks that both bundles exist and loads them, unless all three
    // are loaded. Throws G2PModelError (a missing file names its path; a vocabulary of the wrong
    // shape is "invalid JSON structure"), or the reader's, JSON parser's or Core ML's error
    // unchanged. A failed model load keeps the vocabulary and retries the models next time.
    void loadModels();

    // The word's phoneme symbols, or absent when the model yields none. The word's characters go
    // in exactly as given. A load failure is thrown, or, while the environment holds "CI",
    // logged as a warning and answered with absent. Prediction failures throw G2PModelError.
    std::optional<std::vector<std::string>> phonemize(const std::string& word);

private:
    void loadLocked();
    std::vector<std::int32_t> decode(const std::vector<std::int32_t>& inputIds) const;

    std::mutex mutex_;
    AppLogger logger_{"com.velomir.tts", "G2PModel"};
    std::function<std::filesystem::path()> modelsFolder_;
    std::optional<G2PVocabulary> vocabulary_;
    std::shared_ptr<const coreml::MLModel> encoder_;
    std::shared_ptr<const coreml::MLModel> decoder_;
};

}  // namespace velomir
