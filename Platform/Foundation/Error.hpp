#pragma once
// One error type for platform failures (files, network, processes). Callers inspect it by
// domain and code, the way the retry and cache code of the speech package does.
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace foundation {

inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";
inline constexpr const char* kCocoaErrorDomain = "NSCocoaErrorDomain";
inline constexpr const char* kPOSIXErrorDomain = "NSPOSIXErrorDomain";

// Codes of kURLErrorDomain, with the values the design's retry rules name.
namespace URLErrorCode {
inline constexpr long cancelled = -999;
inline constexpr long badURL = -1000;
inline constexpr long timedOut = -1001;
inline constexpr long unsupportedURL = -1002;
inline constexpr long cannotFindHost = -1003;
inline constexpr long cannotConnectToHost = -1004;
inline constexpr long networkConnectionLost = -1005;
inline constexpr long dnsLookupFailed = -1006;
inline constexpr long notConnectedToInternet = -1009;
inline constexpr long badServerResponse = -1011;
inline constexpr long cannotDecodeContentData = -1016;
inline constexpr long dataLengthExceedsMaximum = -1103;
inline constexpr long resourceUnavailable = -1008;
inline constexpr long secureConnectionFailed = -1200;
}  // namespace URLErrorCode

// Codes of kCocoaErrorDomain used by the file code.
namespace CocoaErrorCode {
inline constexpr long fileNoSuchFile = 4;
inline constexpr long fileReadUnknown = 256;
inline constexpr long fileReadNoSuchFile = 260;
inline constexpr long fileReadCorruptFile = 259;
inline constexpr long fileWriteUnknown = 512;
inline constexpr long fileWriteNoPermission = 513;
inline constexpr long fileWriteOutOfSpace = 640;
}  // namespace CocoaErrorCode

class Error : public std::runtime_error {
public:
    Error(std::string domain, long code, std::string description,
          std::optional<std::filesystem::path> filePath = std::nullopt,
          std::shared_ptr<const Error> underlying = nullptr);

    const std::string& domain() const noexcept { return domain_; }
    long code() const noexcept { return code_; }
    // The readable description; the same text as what().
    std::string localizedDescription() const { return what(); }
    // User info: the file the failure concerns, when there is one.
    const std::optional<std::filesystem::path>& filePath() const noexcept { return filePath_; }
    const std::shared_ptr<const Error>& underlying() const noexcept { return underlying_; }

    bool is(const std::string& domain, long code) const noexcept {
        return domain_ == domain && code_ == code;
    }

    // A POSIX failure (errno value) as an error of kPOSIXErrorDomain with strerror's text.
    static Error posix(int errnoValue, const std::string& context,
                       std::optional<std::filesystem::path> filePath = std::nullopt);

private:
    std::string domain_;
    long code_;
    std::optional<std::filesystem::path> filePath_;
    std::shared_ptr<const Error> underlying_;
};

}  // namespace foundation
