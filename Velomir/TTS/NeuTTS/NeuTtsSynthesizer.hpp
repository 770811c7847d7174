#pragma once
// One NeuTTS-2E synthesis over loaded models: the speaker's reference, the prompt, one prefill
// over the padded 768-token window, the prefill's key/value cache handed into a fresh decode
// state, speech tokens drawn one at a time by top-k sampling (the end marker banned for the
// first 50 draws) until the end marker or the last cache position, the tokens mapped to codec
// codes and one codec run over the first 2000 of them. Reports each stage's wall-clock time.
// Holds no state between calls; the models are only read.
#include "Velomir/TTS/NeuTTS/NeuTtsModels.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace coreml {
class MLMultiArray;
class MLState;
}  // namespace coreml

namespace velomir {

class NeuTtsSynthesizer {
public:
    class SynthesisError : public std::runtime_error {
    public:
        enum class Case { missingOutput, noSpeechGenerated };
        // "Model output '<name>' missing or has unexpected type"
        static SynthesisError missingOutput(const std::string& name);
        static SynthesisError noSpeechGenerated();
        Case errorCase() const noexcept { return case_; }

    private:
        SynthesisError(Case errorCase, const std::string& description);
        Case case_;
    };

    struct Output {
        std::vector<float> samples;
        int codeCount = 0;
        double prefillSeconds = 0;
        int generatedTokenCount = 0;  // the end marker included when it was drawn
        double decodeSeconds = 0;
        double codecSeconds = 0;
    };

    // The scores after `token` at `position`, from one decode step.
    using DecodeStep = std::function<std::vector<float>(int token, int position)>;

    explicit NeuTtsSynthesizer(NeuTtsModels models) : models_(std::move(models)) {}

    Output synthesize(std::string_view text, std::string_view speaker, std::string_view emotion, int topK,
                      std::uint64_t seed, float temperature) const;

    // Fails with missingOutput("logits_last/kv_k/kv_v") unless both arrays are float16 or
    // float32 and hold 28 layers of 1,048,576 values.
    static void copyKvCache(coreml::MLState& state, const coreml::MLMultiArray& keys,
                            const coreml::MLMultiArray& values);
    // Every element as a float; another element type than float16 or float32 fails with
    // missingOutput("unexpected dataType <code>").
    static std::vector<float> floatValues(const coreml::MLMultiArray& array);
    // One top-k draw: one SplitMix64 uniform from `rngState` unless every weight is zero (then
    // the first slot's id, the state untouched). -1 when no score could enter a slot.
    static int sampleToken(std::span<const float> logits, int topK, std::optional<int> bannedToken,
                           std::uint64_t& rngState, float temperature);
    // The decode loop from the prefill's scores: draws until `endToken` (never among the first
    // 50) or until the step at position 2046 has been run.
    static std::vector<int> generateTokens(std::vector<float> firstLogits, int promptLength, int endToken, int topK,
                                           std::uint64_t seed, float temperature, const DecodeStep& step);
    std::vector<float> runCodec(const std::vector<int>& codes) const;

private:
    NeuTtsModels models_;
};

}  // namespace velomir
