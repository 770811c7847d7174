#pragma once
// The error of the Core ML layer: a platform error of the domain "MLModelErrorDomain" whose code
// says what failed (bad array or feature, unreadable bundle, failed prediction...).
#include "Platform/Foundation/Error.hpp"

namespace coreml {

inline constexpr const char* kMLModelErrorDomain = "MLModelErrorDomain";

class MLModelError : public foundation::Error {
public:
    enum class Code : long {
        generic = 0,
        featureType = 1,
        io = 3,
        customLayer = 4,
        customModel = 5,
        update = 6,
        parameters = 7,
        predictionCancelled = 11,
        // The bundle is whole but this machine cannot run it: no loader knows its kind, or it
        // needs an operation the interpreter lacks. Downloading it again would not help.
        unsupported = 100,
    };

    MLModelError(Code code, std::string description,
                 std::optional<std::filesystem::path> filePath = std::nullopt);

    Code errorCode() const noexcept { return static_cast<Code>(code()); }
};

}  // namespace coreml
