/*
 * Passes everything to the platform error, with the code as a plain number that errorCode casts
 * back.
 */
#include "Platform/CoreML/MLModelError.hpp"

namespace coreml {

MLModelError::MLModelError(Code code, std::string description,
                           std::optional<std::filesystem::path> filePath)
    : foundation::Error(kMLModelErrorDomain, static_cast<long>(code), std::move(description),
                        std::move(filePath)) {}

}  // namespace coreml
