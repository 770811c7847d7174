#pragma once
// One loader for any Parakeet transducer model set kept as a preprocessor, an encoder (perhaps in
// an int8 and an fp32 form), a decoder, perhaps a joint network, and a vocabulary file in one
// repository folder. A set is added by describing it: a type whose static members name its
// blank id, repository, display name, logger category and files (ParakeetLanguageModelConfig);
// ParakeetLanguageModels<Description> then downloads, checks and loads it. The package itself
// ships no description.
//
// Loading goes through the model hub with its one recovery policy: offline mode, a cancellation
// and a transient network failure keep the cache and fail; any other first failure deletes the
// repository's folder below the models root (the folder the models are read from), fetches it
// again and loads once more; a second failure runs the hub's size diagnosis. The vocabulary is a
// JSON array of pieces or an object from decimal ids to pieces. Messages go to the description's
// logger category. Everything but the folder, configuration and presence functions blocks.
#include "Velomir/ASR/TokenVocabulary.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include "Platform/CoreML/MLModelConfiguration.hpp"

#include <concepts>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace coreml {
class MLModel;
}

namespace velomir {

// What a description says, as a value the loader's code reads.
struct ParakeetModelSetDescription {
    int blankId = 0;
    Repo repo = Repo::parakeetV3;
    std::string displayName;
    std::string loggerCategory;
    std::string preprocessorFile;
    std::string encoderFile;  // the int8 encoder when there are two precisions
    std::string decoderFile;
    std::string vocabularyFile;
    std::optional<std::string> jointFile;  // none: the set has no separate joint
    bool hasEncoderPrecisions = false;
    std::optional<std::string> fp32EncoderFile;
};

// A description: static members, no instances.
template <typename Description>
concept ParakeetLanguageModelConfig = requires {
    { Description::blankId } -> std::convertible_to<int>;
    { Description::repo } -> std::convertible_to<Repo>;
    { Description::displayName } -> std::convertible_to<std::string_view>;
    { Description::loggerCategory } -> std::convertible_to<std::string_view>;
    { Description::preprocessorFile } -> std::convertible_to<std::string_view>;
    { Description::encoderFile } -> std::convertible_to<std::string_view>;
    { Description::decoderFile } -> std::convertible_to<std::string_view>;
    { Description::vocabularyFile } -> std::convertible_to<std::string_view>;
    { Description::jointFile } -> std::convertible_to<std::optional<std::string_view>>;
    { Description::hasEncoderPrecisions } -> std::convertible_to<bool>;
    { Description::fp32EncoderFile } -> std::convertible_to<std::optional<std::string_view>>;
};

template <ParakeetLanguageModelConfig Description>
ParakeetModelSetDescription describe() {
    const auto text = [](std::optional<std::string_view> name) {
        return name ? std::optional<std::string>(std::string(*name)) : std::nullopt;
    };
    return {int(Description::blankId),
            Repo(Description::repo),
            std::string(std::string_view(Description::displayName)),
            std::string(std::string_view(Description::loggerCategory)),
            std::string(std::string_view(Description::preprocessorFile)),
            std::string(std::string_view(Description::encoderFile)),
            std::string(std::string_view(Description::decoderFile)),
            std::string(std::string_view(Description::vocabularyFile)),
            text(Description::jointFile),
            bool(Description::hasEncoderPrecisions),
            text(Description::fp32EncoderFile)};
}

// A loaded set, whatever its description.
struct ParakeetModelSet {
    std::shared_ptr<coreml::MLModel> preprocessor;
    std::shared_ptr<coreml::MLModel> encoder;  // the chosen precision
    std::shared_ptr<coreml::MLModel> decoder;
    std::shared_ptr<coreml::MLModel> joint;  // null exactly when the description names no joint
    coreml::MLModelConfiguration configuration;  // the one the models were loaded with
    TokenVocabulary vocabulary;
    int blankId = 0;
};

namespace ParakeetModelSetLoader {

// Loads the set of `folder` (its parent is the models root the hub reads the repository's
// folder from) with the int8 or the fp32 encoder, under the recovery; the vocabulary is read
// from `folder`. No configuration: defaultConfiguration(). Throws AsrModelsError (loadingFailed
// for a model missing after the load or a vocabulary of neither form, modelNotFound for
// "vocab.json" whatever the file's name), the hub's and the file's errors.
ParakeetModelSet load(const ParakeetModelSetDescription& description, const std::filesystem::path& folder,
                      bool useInt8Encoder, std::optional<coreml::MLModelConfiguration> configuration,
                      const DownloadProgressHandler& progressHandler);

// Fetches the set into `to` (the repository's default folder when none is given) unless it is
// complete there, and returns that folder. `force` removes the folder first (a link is left
// alone, never followed); a failure to remove it is thrown. `bothEncoders` fetches the other
// precision's encoder as well. Throws the hub's errors after the recovery.
std::filesystem::path download(const ParakeetModelSetDescription& description,
                               const std::optional<std::filesystem::path>& to, bool useInt8Encoder,
                               bool bothEncoders, bool force, const DownloadProgressHandler& progressHandler);

// Every file of the set is in `folder` (either encoder serves when there are two precisions).
// Nothing is opened.
bool modelsExist(const ParakeetModelSetDescription& description, const std::filesystem::path& folder);

// Low-precision GPU accumulation allowed, CPU and Neural Engine.
coreml::MLModelConfiguration defaultConfiguration();

}  // namespace ParakeetModelSetLoader

template <ParakeetLanguageModelConfig Description>
struct ParakeetLanguageModels : ParakeetModelSet {
    ParakeetLanguageModels(std::shared_ptr<coreml::MLModel> preprocessor, std::shared_ptr<coreml::MLModel> encoder,
                           std::shared_ptr<coreml::MLModel> decoder, std::shared_ptr<coreml::MLModel> joint,
                           coreml::MLModelConfiguration configuration, TokenVocabulary vocabulary, int blankId)
        : ParakeetModelSet{std::move(preprocessor), std::move(encoder), std::move(decoder), std::move(joint),
                           std::move(configuration), std::move(vocabulary), blankId} {}

    static ParakeetLanguageModels load(const std::filesystem::path& folder, bool useInt8Encoder = true,
                                       std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
                                       const DownloadProgressHandler& progressHandler = {}) {
        return ParakeetLanguageModels(
            ParakeetModelSetLoader::load(describe<Description>(), folder, useInt8Encoder, std::move(configuration),
                                         progressHandler));
    }
    static std::filesystem::path download(const std::optional<std::filesystem::path>& to = std::nullopt,
                                          bool useInt8Encoder = true, bool bothEncoders = false, bool force = false,
                                          const DownloadProgressHandler& progressHandler = {}) {
        return ParakeetModelSetLoader::download(describe<Description>(), to, useInt8Encoder, bothEncoders, force,
                                                progressHandler);
    }
    static ParakeetLanguageModels downloadAndLoad(const std::optional<std::filesystem::path>& to = std::nullopt,
                                                  bool useInt8Encoder = true,
                                                  std::optional<coreml::MLModelConfiguration> configuration = std::nullopt,
                                                  const DownloadProgressHandler& progressHandler = {}) {
        return load(download(to, useInt8Encoder, false, false, progressHandler), useInt8Encoder,
                    std::move(configuration), progressHandler);
    }
    static bool modelsExist(const std::filesystem::path& folder) {
        return ParakeetModelSetLoader::modelsExist(describe<Description>(), folder);
    }
    static std::filesystem::path defaultCacheDirectory() {
        return MLModelConfigurationUtils::defaultModelsDirectory(Repo(Description::repo));
    }
    static coreml::MLModelConfiguration defaultConfiguration() { return ParakeetModelSetLoader::defaultConfiguration(); }

private:
    explicit ParakeetLanguageModels(ParakeetModelSet loaded) : ParakeetModelSet(std::move(loaded)) {}
};

}  // namespace velomir
