#pragma once
// The failures the model hub client raises itself. Platform failures (network, files) pass
// through as they are; these carry their case, payload and a fixed readable description.
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace network {
class URL;
}

namespace velomir {

// The hub a reply came from, as its errors name it: "Hugging Face" for the public hub (and its
// file hosts), else the host that answered with its port when one is written, so that a mirror's
// failure names the mirror.
std::string hubName(const network::URL& address);

class DownloadError : public std::exception {
public:
    enum class Case {
        rateLimited,
        downloadFailed,
        modelNotFound,
        htmlErrorResponse,
        invalidArtifact,
        stalled,
        networkDisabled,
        modelMissing,
        invalidResponse,
        refused,
        unexpectedBody,
    };

    // `hub` is the answering hub's name (hubName).
    static DownloadError rateLimited(int statusCode, std::string message, std::string hub);
    // `underlying` is kept as it is; its what() enters the description.
    static DownloadError downloadFailed(std::string path, std::exception_ptr underlying);
    static DownloadError modelNotFound(std::string path);
    static DownloadError htmlErrorResponse(std::string path, std::string snippet, std::string hub);
    static DownloadError invalidArtifact(std::string path, std::string reason);
    // "Download of <path> from <hub> stalled ..." (without " from <hub>" when `hub` is empty).
    static DownloadError stalled(std::string path, double window, std::string hub = {});
    static DownloadError networkDisabled(std::string operation);
    static DownloadError modelMissing(std::string repo, std::vector<std::string> missing);
    static DownloadError invalidResponse(std::string hub);
    // A reply of status `statusCode` outside 200 to 299 (429 and 503 aside: rateLimited), named
    // with its status and the first line of its body: "The model hub refused <subject> (HTTP
    // <status>: <line>)", "The model hub at <hub> ..." for any hub but the public one.
    static DownloadError refused(std::string subject, int statusCode, std::string bodyLine, std::string hub);
    // A reply whose body is not the `expected` it should hold (a listing that is no JSON array):
    // "The model hub sent no <expected> for <subject> (HTTP <status>: <line>)".
    static DownloadError unexpectedBody(std::string subject, std::string expected, int statusCode,
                                        std::string bodyLine, std::string hub);

    Case kind() const noexcept { return kind_; }
    int statusCode() const noexcept { return statusCode_; }
    // The text payload: message, path, operation or repository, by case.
    const std::string& subject() const noexcept { return subject_; }
    // The second text payload: snippet, reason or the first line of a reply's body.
    const std::string& detail() const noexcept { return detail_; }
    double window() const noexcept { return window_; }
    const std::vector<std::string>& missing() const noexcept { return missing_; }
    const std::exception_ptr& underlying() const noexcept { return underlying_; }

    const char* what() const noexcept override { return description_.c_str(); }
    const std::string& errorDescription() const noexcept { return description_; }

private:
    explicit DownloadError(Case kind) : kind_(kind) {}
    DownloadError& described(std::string description);

    Case kind_;
    int statusCode_ = 0;
    std::string subject_, detail_;
    double window_ = 0;
    std::vector<std::string> missing_;
    std::exception_ptr underlying_;
    std::string description_;
};

// The readable description of any thrown value ("" for none).
std::string describeError(const std::exception_ptr& error);

// The HTTP status of a reply outside 200 to 299, as the platform error object a
// `downloadFailed` carries: domain "HTTP", the status as code.
std::exception_ptr httpStatusError(int statusCode);

}  // namespace velomir
