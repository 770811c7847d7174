/*
 * Builds error values from their parts or from an errno value, with the description becoming the
 * text of what(). Because posix takes errno as an argument, a caller that cleans up first must
 * save it beforehand.
 */
#include "Platform/Foundation/Error.hpp"

#include <cstring>

namespace foundation {

Error::Error(std::string domain, long code, std::string description,
             std::optional<std::filesystem::path> filePath,
             std::shared_ptr<const Error> underlying)
    : std::runtime_error(std::move(description)), domain_(std::move(domain)), code_(code),
      filePath_(std::move(filePath)), underlying_(std::move(underlying)) {}

Error Error::posix(int errnoValue, const std::string& context,
                   std::optional<std::filesystem::path> filePath) {
    // The context goes in front, as in "Cannot open x: Permission denied".
    std::string text = context.empty() ? std::string(std::strerror(errnoValue))
                                       : context + ": " + std::strerror(errnoValue);
    return Error(kPOSIXErrorDomain, errnoValue, std::move(text), std::move(filePath));
}

}  // namespace foundation
