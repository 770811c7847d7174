#pragma once
// The g2pW polyphone classifier: a BERT model that reads the whole sentence as character tokens
// ("input_ids", "attention_mask", "token_type_ids" int32 [1, L]) and one target position
// ("target_position" int32 [1]), and scores every label of the polyphone catalog ("logits", read
// flat). Only the labels the catalog lists for the target character compete; a tie keeps the one
// listed first. Its fields never change, so calls from several front-end values may overlap.
#include "Velomir/TTS/Mandarin/MandarinBertTokenizer.hpp"
#include "Velomir/TTS/Mandarin/MandarinPolyphoneCatalog.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
class MLMultiArray;
}  // namespace coreml

namespace velomir {

class MandarinG2pwModel {
public:
    class InferenceError : public std::runtime_error {
    public:
        enum class Case { missingOutput, shapeMismatch };
        // "g2pW model output '<name>' is missing"
        static InferenceError missingOutput(const std::string& name);
        // "g2pW shape mismatch: <detail>"
        static InferenceError shapeMismatch(const std::string& detail);
        Case errorCase() const noexcept { return case_; }

    private:
        InferenceError(Case errorCase, const std::string& description)
            : std::runtime_error(description), case_(errorCase) {}
        Case case_;
    };

    MandarinG2pwModel(std::shared_ptr<const coreml::MLModel> model, MandarinBertTokenizer tokenizer,
                      MandarinPolyphoneCatalog catalog, int maxLength);

    // Position to chosen catalog label, for every position that lies within the model's length
    // and whose character the catalog lists. Blocks while the model runs, once per position; the
    // first failure is thrown and no answer is returned.
    std::map<int, std::string> predict(const std::vector<std::string>& characters, const std::vector<int>& positions) const;
    // One model run: the "logits" output as floats.
    std::vector<float> logits(const std::vector<std::int32_t>& inputIds, const std::vector<std::int32_t>& attentionMask,
                              const std::vector<std::int32_t>& tokenTypeIds, int targetPosition) const;

    static std::shared_ptr<coreml::MLMultiArray> makeInt32Array(std::span<const std::int32_t> values,
                                                                const std::vector<std::int64_t>& shape);
    static std::vector<float> floats(const coreml::MLMultiArray& array);

    const MandarinBertTokenizer& tokenizer() const noexcept { return tokenizer_; }
    const MandarinPolyphoneCatalog& catalog() const noexcept { return catalog_; }
    int maxLength() const noexcept { return maxLength_; }

private:
    std::shared_ptr<const coreml::MLModel> model_;
    MandarinBertTokenizer tokenizer_;
    MandarinPolyphoneCatalog catalog_;
    int maxLength_;
};

}  // namespace velomir
