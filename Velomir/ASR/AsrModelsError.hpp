#pragma once
// Failures of finding, downloading, loading and compiling a recognizer's model set.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace velomir {

class AsrModelsError : public std::runtime_error {
public:
    enum class Case { modelNotFound, downloadFailed, loadingFailed, modelCompilationFailed };

    static AsrModelsError modelNotFound(std::string name, std::filesystem::path location);
    static AsrModelsError downloadFailed(std::string message);
    static AsrModelsError loadingFailed(std::string message);
    static AsrModelsError modelCompilationFailed(std::string message);

    Case errorCase() const noexcept { return case_; }
    // The message, or the model name of modelNotFound.
    const std::string& message() const noexcept { return message_; }
    const std::filesystem::path& location() const noexcept { return location_; }

private:
    AsrModelsError(Case errorCase, std::string description, std::string message,
                   std::filesystem::path location = {});
    Case case_;
    std::string message_;
    std::filesystem::path location_;
};

}  // namespace velomir
