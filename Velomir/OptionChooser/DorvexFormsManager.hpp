#pragma once
// The text option chooser: scores a text context against 2 to 32 options with one model and
// returns the option that fits best, with a probability for every option. Context and options
// reach the model as raw UTF-8 bytes (DorvexFormsEncoding.hpp); no tokenizer.
//
// The model ("context_ids" int32 [1, 224], "option_ids" int32 [1, 32, 96], "option_mask" int32
// [1, 32] in, exactly these; "logits" and "probabilities" float32 [1, 32] out, among any others)
// is checked when a manager is made. It comes from the hub (repository "dorvex-forms-coreml",
// "dorvex_forms_fp16_options32.mlmodelc", cached in "dorvex-forms" below the models folder and
// recovered once from a damaged cache) or from a local compiled model or model package
// (DorvexFormsPackage.hpp).
//
// The probabilities returned are the softmax, in double precision, of the options' logits; the
// model's own probabilities are checked (finite, within [0, 1], exactly 0 on the unused slots)
// and returned beside them. One request runs at a time; a failed request leaves the manager
// usable.
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/OptionChooser/DorvexFormsResult.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
struct MLModelDescription;
}  // namespace coreml

namespace velomir {

class DorvexFormsManager {
public:
    // Throws DorvexFormsError (invalidModel) when the model breaks the contract above.
    explicit DorvexFormsManager(std::shared_ptr<const coreml::MLModel> model);

    // The best of `options` for `context`. Throws foundation::CancellationError when the calling
    // task is cancelled, DorvexFormsError for bad input or output, the model's own errors as
    // they are.
    DorvexFormsResult choose(const std::string& context, const std::vector<std::string>& options);

    // Downloads what the cache lacks into `directory` (none: the default models folder), loads
    // with `computeUnits`; after a failed load the hub's recovery runs once.
    static std::unique_ptr<DorvexFormsManager> load(const std::optional<std::filesystem::path>& directory = std::nullopt,
                                                    coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all,
                                                    DownloadProgressHandler progressHandler = {});
    // From a local ".mlpackage" (compiled first, from a copy free of symbolic links when it has
    // any; the copy and the compiled form are removed) or ".mlmodelc". `location` is a path or a
    // "file:" URL. Throws DorvexFormsError (invalidModel) for another scheme or extension.
    static std::unique_ptr<DorvexFormsManager> loadPackage(const std::string& location,
                                                           coreml::MLComputeUnits computeUnits = coreml::MLComputeUnits::all);

    struct Scores {
        std::int64_t selectedIndex = 0;
        std::vector<float> probabilities, rawProbabilities, logits;
    };
    // The 32 logits and probabilities of a model's answer for `optionCount` options. Throws
    // DorvexFormsError (invalidOutput).
    static Scores score(const std::vector<float>& logits, const std::vector<float>& probabilities,
                        std::int64_t optionCount);
    // Throws DorvexFormsError (invalidModel) when `description` breaks the contract.
    static void validate(const coreml::MLModelDescription& description);

private:
    std::shared_ptr<const coreml::MLModel> model_;
    std::mutex mutex_;  // one request at a time
};

}  // namespace velomir
