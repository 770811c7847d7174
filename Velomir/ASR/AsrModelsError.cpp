/*
 * Builds the errors for a model set through one factory per failure case, each composing the full
 * sentence that what() returns and keeping the raw message or model name beside it. The
 * constructor is private, so the case and its wording stay paired.
 */
#include "Velomir/ASR/AsrModelsError.hpp"

namespace velomir {

AsrModelsError::AsrModelsError(Case errorCase, std::string description, std::string message,
                               std::filesystem::path location)
    : std::runtime_error(std::move(description)), case_(errorCase), message_(std::move(message)),
      location_(std::move(location)) {}

AsrModelsError AsrModelsError::modelNotFound(std::string name, std::filesystem::path location) {
    // Composed first, because the return below moves both name and location away.
    std::string description = "ASR model '" + name + "' not found at: " + location.string();
    return {Case::modelNotFound, std::move(description), std::move(name), std::move(location)};
}

AsrModelsError AsrModelsError::downloadFailed(std::string message) {
    // Braces evaluate their arguments left to right, so the text is joined before message is moved
    // from; the factories below rely on this too.
    return {Case::downloadFailed, "Failed to download ASR models: " + message, std::move(message)};
}

AsrModelsError AsrModelsError::loadingFailed(std::string message) {
    return {Case::loadingFailed, "Failed to load ASR models: " + message, std::move(message)};
}

AsrModelsError AsrModelsError::modelCompilationFailed(std::string message) {
    return {Case::modelCompilationFailed,
            "Failed to compile ASR models: " + message +
                ". Try deleting the models and re-downloading.",
            std::move(message)};
}

}  // namespace velomir
