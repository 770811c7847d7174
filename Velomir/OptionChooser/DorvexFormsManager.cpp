/*
 * Picks one of several text options for a context by running a Core ML model and checking what
 * comes back. Both loaders, one through the model hub and one from a local package or compiled
 * model, end in the constructor, which refuses a model whose inputs or outputs differ from what
 * the prediction code relies on. A choice then encodes the texts, predicts, reads two float arrays
 * and scores them. The mutex covers a whole choice, so calls on one manager run one after another.
 */
#include "Velomir/OptionChooser/DorvexFormsManager.hpp"

#include "Velomir/ModelHub/CompiledModelLocation.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelLoading.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"
#include "Velomir/OptionChooser/DorvexFormsEncoding.hpp"
#include "Velomir/OptionChooser/DorvexFormsError.hpp"
#include "Velomir/OptionChooser/DorvexFormsPackage.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/Foundation/Cancellation.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <set>

namespace velomir {
namespace {

using coreml::MLMultiArrayDataType;
using Limits = DorvexFormsLimits;

constexpr const char* kContextIds = "context_ids";
constexpr const char* kOptionIds = "option_ids";
constexpr const char* kOptionMask = "option_mask";
constexpr const char* kLogits = "logits";
constexpr const char* kProbabilities = "probabilities";
// Shared by the option mask and both outputs: one slot per possible option, whether or not it is
// in use.
const coreml::MLShape kSlotsShape{1, Limits::maxOptions};

void requireFeature(const std::map<std::string, coreml::MLFeatureDescription>& features, const std::string& name,
                    MLMultiArrayDataType dataType, const coreml::MLShape& shape) {
    const auto found = features.find(name);
    // A missing feature and one that is not a multi-array both become null here, so the single
    // test below reports them alike.
    const auto* constraint =
        found == features.end() || !found->second.multiArrayConstraint ? nullptr : &*found->second.multiArrayConstraint;
    if (!constraint || constraint->dataType != dataType || constraint->shape != shape)
        throw DorvexFormsError::invalidModel("Unexpected shape or type for " + name);
}

// Copies N values in one block, so the product of the shape's dimensions must equal N: for the
// options 1 * 32 * 96 = 3072. The values must already lie in the order of the array's last
// dimension first, as the encoding's option rows do.
template <std::size_t N>
std::shared_ptr<coreml::MLMultiArray> int32Array(const coreml::MLShape& shape, const std::array<std::int32_t, N>& values) {
    auto array = coreml::MLMultiArray::make(shape, MLMultiArrayDataType::int32);
    std::memcpy(array->dataPointer(), values.data(), sizeof(std::int32_t) * N);
    return array;
}

// The 32 values of output `name`, which must be float32 [1, 32].
std::vector<float> readOutput(const coreml::MLFeatureProvider& result, const std::string& name) {
    const auto value = result.featureValue(name);
    const auto array = value ? value->multiArrayValue() : nullptr;
    // The model's declared shape was checked at construction, but the array actually returned is
    // checked again, since score works on exactly 32 values.
    if (!array || array->shape() != kSlotsShape || array->dataType() != MLMultiArrayDataType::float32)
        throw DorvexFormsError::invalidOutput(name + " must be float32 [1, 32]");
    std::vector<float> values(array->count());
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = float(array->value(i));
    return values;
}

// Gives -1 for a character that is no hex digit, so callers must test the result before computing
// with it.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path a location names: a path as it stands, or a "file:" URL ("file:///p", "file://localhost/p",
// "file:/p") with its %XX escapes decoded. Any other URL scheme is refused.
std::filesystem::path localPath(const std::string& location) {
    const auto colon = location.find(':');
    // A colon alone does not make a URL. In "/models/a:b" the slash before the colon fails the
    // character test, so the text is taken as a path. The colon > 0 test also guarantees that
    // location[0] exists.
    const bool hasScheme = colon != std::string::npos && colon > 0 &&
                           std::all_of(location.begin(), location.begin() + std::ptrdiff_t(colon), [](char c) {
                               return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
                           }) &&
                           std::isalpha(static_cast<unsigned char>(location[0]));
    // A plain path is returned without decoding, so a file whose name really contains "%20" stays
    // reachable.
    if (!hasScheme) return location;
    std::string scheme = location.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (scheme != "file") throw DorvexFormsError::invalidModel("A local file URL is required");
    std::string rest = location.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.erase(0, 2);
        const auto slash = rest.find('/');
        const auto host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost") throw DorvexFormsError::invalidModel("A local file URL is required");
        rest = slash == std::string::npos ? "/" : rest.substr(slash);
    }
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Decodes in a single pass: "%20" gives 2 * 16 + 0 = 32, a space, and "%2541" gives "%41",
        // which is not decoded again. An incomplete or malformed escape such as "%zz" is kept as
        // it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hexDigit(rest[i + 1]) >= 0 && hexDigit(rest[i + 2]) >= 0) {
            decoded += char(hexDigit(rest[i + 1]) * 16 + hexDigit(rest[i + 2]));
            i += 2;
        } else {
            decoded += rest[i];
        }
    }
    return decoded;
}

}  // namespace

// Validation happens here so that every way of making a manager passes through it, and choose can
// rely on the names, types and shapes.
DorvexFormsManager::DorvexFormsManager(std::shared_ptr<const coreml::MLModel> model) : model_(std::move(model)) {
    if (!model_) throw DorvexFormsError::invalidModel("No model");
    validate(model_->modelDescription());
}

void DorvexFormsManager::validate(const coreml::MLModelDescription& description) {
    std::set<std::string> inputs;
    for (const auto& [name, feature] : description.inputDescriptionsByName) inputs.insert(name);
    // The sets must match exactly. An extra input is refused too, because choose supplies just
    // these three. Outputs are looked up by name below, so additional ones do no harm.
    if (inputs != std::set<std::string>{kContextIds, kOptionIds, kOptionMask})
        throw DorvexFormsError::invalidModel("Unexpected input names");
    const auto& in = description.inputDescriptionsByName;
    requireFeature(in, kContextIds, MLMultiArrayDataType::int32, {1, Limits::maxContextBytes});
    requireFeature(in, kOptionIds, MLMultiArrayDataType::int32, {1, Limits::maxOptions, Limits::maxOptionBytes});
    requireFeature(in, kOptionMask, MLMultiArrayDataType::int32, kSlotsShape);
    for (const char* output : {kLogits, kProbabilities})
        requireFeature(description.outputDescriptionsByName, output, MLMultiArrayDataType::float32, kSlotsShape);
}

DorvexFormsResult DorvexFormsManager::choose(const std::string& context, const std::vector<std::string>& options) {
    std::lock_guard lock(mutex_);
    // Checked after the lock is taken, so a call cancelled while waiting for another one stops
    // before encoding or predicting.
    foundation::checkCancellation();
    const auto encoding = DorvexFormsEncoding::encode(context, options);
    const coreml::MLDictionaryFeatureProvider input({
        {kContextIds, coreml::MLFeatureValue(int32Array({1, Limits::maxContextBytes}, encoding.contextIds))},
        {kOptionIds, coreml::MLFeatureValue(
                         int32Array({1, Limits::maxOptions, Limits::maxOptionBytes}, encoding.optionIds))},
        {kOptionMask, coreml::MLFeatureValue(int32Array(kSlotsShape, encoding.optionMask))},
    });
    const auto result = model_->prediction(input);
    const auto logits = readOutput(*result, kLogits);
    const auto probabilities = readOutput(*result, kProbabilities);
    // The encoding has already thrown unless there are 2 to 32 options, so this count fits the
    // slots.
    auto scores = score(logits, probabilities, std::int64_t(options.size()));
    return {scores.selectedIndex,
            options[std::size_t(scores.selectedIndex)],
            std::move(scores.probabilities),
            std::move(scores.rawProbabilities),
            std::move(scores.logits),
            encoding.contextWasTruncated,
            encoding.truncatedOptionIndices};
}

// Checks both outputs, then computes fresh probabilities from the logits of the live slots; the
// model's own are kept beside them as rawProbabilities and do not decide the selection.
DorvexFormsManager::Scores DorvexFormsManager::score(const std::vector<float>& logits,
                                                     const std::vector<float>& probabilities, std::int64_t optionCount) {
    const auto slots = std::size_t(Limits::maxOptions);
    if (optionCount < Limits::minOptions || optionCount > Limits::maxOptions || logits.size() != slots ||
        probabilities.size() != slots)
        throw DorvexFormsError::invalidOutput("Unexpected output size");
    const auto finite = [](float value) { return std::isfinite(value); };
    // This must come before the range test below: a NaN is neither below 0 nor above 1 and would
    // pass it.
    if (!std::all_of(logits.begin(), logits.end(), finite) ||
        !std::all_of(probabilities.begin(), probabilities.end(), finite))
        throw DorvexFormsError::invalidOutput("Model outputs contain a nonfinite value");
    if (std::any_of(probabilities.begin(), probabilities.end(), [](float p) { return p < 0 || p > 1; }))
        throw DorvexFormsError::invalidOutput("Probabilities must be between zero and one");
    const auto live = std::size_t(optionCount);
    // -0.0 equals 0: only mass counts.
    if (std::any_of(probabilities.begin() + std::ptrdiff_t(live), probabilities.end(), [](float p) { return p != 0; }))
        throw DorvexFormsError::invalidOutput("Padded options received probability mass");

    Scores scores;
    scores.logits.assign(logits.begin(), logits.begin() + std::ptrdiff_t(live));
    scores.rawProbabilities.assign(probabilities.begin(), probabilities.begin() + std::ptrdiff_t(live));
    if (scores.logits.empty()) throw DorvexFormsError::invalidOutput("No live logits");
    // Subtracting the largest logit makes every exponent zero or less and one of them exactly
    // zero, so nothing overflows and the sum is at least 1. Logits 1000 and 999 become 1 and about
    // 0.368, giving probabilities of about 0.731 and 0.269, whereas exp(1000) itself exceeds a
    // double.
    const double largest = *std::max_element(scores.logits.begin(), scores.logits.end());
    std::vector<double> exponentials;
    double sum = 0;
    for (const float logit : scores.logits) sum += exponentials.emplace_back(std::exp(double(logit) - largest));
    for (const double e : exponentials) scores.probabilities.push_back(float(e / sum));
    // The first of equal largest probabilities.
    scores.selectedIndex =
        std::max_element(scores.probabilities.begin(), scores.probabilities.end()) - scores.probabilities.begin();
    return scores;
}

std::unique_ptr<DorvexFormsManager> DorvexFormsManager::load(const std::optional<std::filesystem::path>& directory,
                                                             coreml::MLComputeUnits computeUnits,
                                                             DownloadProgressHandler progressHandler) {
    ModelHub::LoadRequest request;
    request.repo = Repo::dorvexForms;
    request.directory = directory ? *directory : MLModelConfigurationUtils::defaultModelsDirectory();
    request.progressHandler = std::move(progressHandler);
    const std::string modelFile(ModelNames::DorvexForms::modelFile);
    const auto loaded = ModelHub::loadModelsWithRecovery(request, {modelFile}, computeUnits);
    const auto found = loaded.find(modelFile);
    // An absent entry and a null model are treated the same.
    if (found == loaded.end() || !found->second)
        throw DorvexFormsError::invalidModel("Downloaded model is missing " + modelFile);
    return std::make_unique<DorvexFormsManager>(found->second);
}

// A package is compiled first, while a compiled model is loaded where it lies. The extension
// decides, and the comparison is case-sensitive.
std::unique_ptr<DorvexFormsManager> DorvexFormsManager::loadPackage(const std::string& location,
                                                                    coreml::MLComputeUnits computeUnits) {
    auto path = localPath(location);
    // With a trailing slash the last path component is empty and so is its extension, which would
    // be refused below; the parent path drops just the slash.
    if (!path.has_filename()) path = path.parent_path();  // "name.mlpackage/"
    const auto extension = path.extension().string();
    std::optional<std::filesystem::path> compiled;
    if (extension == ".mlpackage") {
        const auto package = DorvexFormsPackage::resolving(path);
        try {
            // The resolved package is cleaned up whether compiling succeeds or throws, and the
            // exception is passed on unchanged.
            compiled = coreml::MLModel::compileModel(package.url);
        } catch (...) {
            package.cleanup();
            throw;
        }
        package.cleanup();
    } else if (extension != ".mlmodelc") {
        throw DorvexFormsError::invalidModel("Expected a .mlpackage or .mlmodelc URL");
    }
    // The compiler's output ("$TMPDIR/<UUID>/<name>.mlmodelc") is removed once loaded.
    const auto removeCompiled = [&] {
        // Without a compile step there is nothing to remove, so a .mlmodelc given by the caller is
        // left in place.
        if (compiled) removeCompilerOutput(*compiled);
    };
    std::shared_ptr<coreml::MLModel> model;
    try {
        coreml::MLModelConfiguration configuration;
        configuration.computeUnits = computeUnits;
        model = coreml::MLModel::load(compiled.value_or(path), configuration);
    } catch (...) {
        removeCompiled();
        throw;
    }
    // Runs before the manager is built, so a model that loads but fails validation leaves no
    // compiled output behind either.
    removeCompiled();
    return std::make_unique<DorvexFormsManager>(std::move(model));
}

}  // namespace velomir
