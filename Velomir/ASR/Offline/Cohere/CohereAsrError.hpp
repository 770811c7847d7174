#pragma once
// The Cohere recognizer's failures: a case and a detail; what() is the case's prefix
// ("Model not found: ", "Encoding failed: ", …) followed by the detail.
#include <stdexcept>
#include <string>

namespace velomir {

class CohereAsrError : public std::runtime_error {
public:
    enum class Case { modelNotFound, encodingFailed, decodingFailed, invalidInput, generationFailed };

    static CohereAsrError modelNotFound(std::string detail) { return {Case::modelNotFound, std::move(detail)}; }
    static CohereAsrError encodingFailed(std::string detail) { return {Case::encodingFailed, std::move(detail)}; }
    static CohereAsrError decodingFailed(std::string detail) { return {Case::decodingFailed, std::move(detail)}; }
    static CohereAsrError invalidInput(std::string detail) { return {Case::invalidInput, std::move(detail)}; }
    static CohereAsrError generationFailed(std::string detail) { return {Case::generationFailed, std::move(detail)}; }

    Case kind() const noexcept { return kind_; }
    const std::string& detail() const noexcept { return detail_; }

private:
    CohereAsrError(Case kind, std::string detail);
    Case kind_;
    std::string detail_;
};

}  // namespace velomir
