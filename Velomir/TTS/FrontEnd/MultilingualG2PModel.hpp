#pragma once
// The multilingual grapheme-to-phoneme model: a byte-level encoder-decoder that reads the UTF-8
// bytes of a language tag and a word and writes the UTF-8 bytes of its pronunciation (the Kokoro
// engine asks it for French words). Its bundles, "MultilingualG2PEncoder.mlmodelc" and
// "MultilingualG2PDecoder.mlmodelc", are downloaded by the Kokoro engine into the synthesis
// cache root's Models/kokoro; this model only reads them, on the CPU. Token ids: 0 pad (the
// decoder's first id), 1 end, byte b as b + 3.
//
//   encoder: "input_ids", "attention_mask" (ones) [1, N] int32 -> "last_hidden_state"
//   decoder: "decoder_input_ids" [1, T] int32, "encoder_hidden_states", "encoder_attention_mask"
//            -> "logits" [1, T, V]
//
// Decoding is greedy, one decoder run over the whole prefix per step, until the end id or 128
// ids. Calls are serialized (one lock); shared() is the process-wide instance.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/TTS/FrontEnd/MultilingualG2PLanguage.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velomir {

class MultilingualG2PError : public std::runtime_error {
public:
    enum class Case { modelLoadFailed, encoderPredictionFailed, decoderPredictionFailed };
    // "Failed to load multilingual G2P CoreML model: " + message.
    static MultilingualG2PError modelLoadFailed(const std::string& message);
    static MultilingualG2PError encoderPredictionFailed();  // "Multilingual G2P encoder prediction failed."
    static MultilingualG2PError decoderPredictionFailed();  // "Multilingual G2P decoder prediction failed."
    Case errorCase() const noexcept { return case_; }

private:
    MultilingualG2PError(Case errorCase, const std::string& description)
        : std::runtime_error(description), case_(errorCase) {}
    Case case_;
};

class MultilingualG2PModel {
public:
    static constexpr std::int32_t padTokenId = 0;
    static constexpr std::int32_t eosTokenId = 1;
    static constexpr std::int32_t byteOffset = 3;
    static constexpr int maxDecodeSteps = 128;

    // The process-wide model over the synthesis cache root's Models/kokoro.
    static MultilingualG2PModel& shared();

    // A model whose bundles are in the folder `modelsFolder` gives at each load.
    explicit MultilingualG2PModel(std::function<std::filesystem::path()> modelsFolder);
    // A model already loaded (made in code, say).
    MultilingualG2PModel(std::shared_ptr<const coreml::MLModel> encoder, std::shared_ptr<const coreml::MLModel> decoder);

    // The encoder's ids: every UTF-8 byte of the language's prefix and the word (as given) + 3.
    static std::vector<std::int32_t> inputIds(const std::string& word, MultilingualG2PLanguage language);
    // The pronunciation of generated ids: the bytes of ids 3 ... 258 decoded as UTF-8 and cut into
    // characters, blanks and tabs left out (line breaks stay). Absent for bytes that are not
    // UTF-8 or decode to nothing; an empty list for a pronunciation of blanks only.
    static std::optional<std::vector<std::string>> phonemeCharacters(const std::vector<std::int32_t>& generatedIds);

    // Checks that both bundles exist, then loads them, unless both are loaded. Throws
    // MultilingualG2PError::modelLoadFailed for a missing bundle (naming its path), or Core ML's
    // error unchanged.
    void loadModels();
    void ensureModelsAvailable() { loadModels(); }

    // The word's phoneme characters in order, or absent. A load failure is thrown, or, while the
    // environment holds "CI", logged as a warning and answered with absent. Prediction failures
    // throw MultilingualG2PError.
    std::optional<std::vector<std::string>> phonemize(const std::string& word, MultilingualG2PLanguage language);

private:
    void loadLocked();
    std::vector<std::int32_t> decode(const std::vector<std::int32_t>& inputIds) const;

    std::mutex mutex_;
    AppLogger logger_{"com.velomir.tts", "MultilingualG2PModel"};
    std::function<std::filesystem::path()> modelsFolder_;
    std::shared_ptr<const coreml::MLModel> encoder_;
    std::shared_ptr<const coreml::MLModel> decoder_;
};

}  // namespace velomir
