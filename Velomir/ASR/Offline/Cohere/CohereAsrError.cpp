/*
 * Builds the recognizer's exceptions, joining a prefix chosen by the case to the caller's detail.
 */
#include "Velomir/ASR/Offline/Cohere/CohereAsrError.hpp"

namespace velomir {
namespace {

const char* prefixOf(CohereAsrError::Case kind) {
    switch (kind) {
    case CohereAsrError::Case::modelNotFound: return "Model not found: ";
    case CohereAsrError::Case::encodingFailed: return "Encoding failed: ";
    case CohereAsrError::Case::decodingFailed: return "Decoding failed: ";
    case CohereAsrError::Case::invalidInput: return "Invalid input: ";
    case CohereAsrError::Case::generationFailed: return "Generation failed: ";
    }
    return "";
}

}  // namespace

// The base is initialized before the members, so the message copies detail before it is moved into
// detail_. For modelNotFound("x"), what() is "Model not found: x" and detail() is "x".
CohereAsrError::CohereAsrError(Case kind, std::string detail)
    : std::runtime_error(prefixOf(kind) + detail), kind_(kind), detail_(std::move(detail)) {}

}  // namespace velomir
