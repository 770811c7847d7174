#include "Velomir/ModelHub/DownloadError.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Network/URL.hpp"

#include <cmath>

namespace velomir {
namespace {

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) out += (i ? separator : "") + items[i];
    return out;
}

bool isPublicHubHost(const std::string& host) {
    for (const std::string_view domain : {"huggingface.co", "hf.co"})
        if (host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                               host[host.size() - domain.size() - 1] == '.'))
            return true;
    return false;
}

}  // namespace

std::string hubName(const network::URL& address) {
    if (isPublicHubHost(address.host())) return "Hugging Face";
    if (address.host().empty()) return "the model hub";
    return address.host() + (address.port() ? ":" + std::to_string(*address.port()) : "");
}

DownloadError& DownloadError::described(std::string description) {
    description_ = std::move(description);
    return *this;
}

DownloadError DownloadError::rateLimited(int statusCode, std::string message, std::string hub) {
    DownloadError e(Case::rateLimited);
    e.statusCode_ = statusCode;
    e.subject_ = std::move(message);
    return e.described(hub + " rate limit encountered: " + e.subject_);
}

DownloadError DownloadError::downloadFailed(std::string path, std::exception_ptr underlying) {
    DownloadError e(Case::downloadFailed);
    e.subject_ = std::move(path);
    e.underlying_ = std::move(underlying);
    return e.described("Failed to download " + e.subject_ + ": " + describeError(e.underlying_));
}

DownloadError DownloadError::modelNotFound(std::string path) {
    DownloadError e(Case::modelNotFound);
    e.subject_ = std::move(path);
    return e.described("Model file not found: " + e.subject_);
}

DownloadError DownloadError::htmlErrorResponse(std::string path, std::string snippet, std::string hub) {
    DownloadError e(Case::htmlErrorResponse);
    e.subject_ = std::move(path);
    e.detail_ = std::move(snippet);
    return e.described(hub + " returned HTML instead of JSON for " + e.subject_ +
                       " (rate limit or server issue): " + e.detail_);
}

DownloadError DownloadError::invalidArtifact(std::string path, std::string reason) {
    DownloadError e(Case::invalidArtifact);
    e.subject_ = std::move(path);
    e.detail_ = std::move(reason);
    return e.described("Downloaded artifact for " + e.subject_ + " is invalid (" + e.detail_ +
                       "); refusing to cache it.");
}

DownloadError DownloadError::stalled(std::string path, double window, std::string hub) {
    DownloadError e(Case::stalled);
    e.subject_ = std::move(path);
    e.window_ = window;
    auto seconds = static_cast<long long>(std::trunc(window));
    return e.described("Download of " + e.subject_ + (hub.empty() ? "" : " from " + hub) +
                       " stalled (no meaningful progress for " +
                       std::to_string(seconds) + "s); cancelled for retry.");
}

DownloadError DownloadError::networkDisabled(std::string operation) {
    DownloadError e(Case::networkDisabled);
    e.subject_ = std::move(operation);
    return e.described("Velomir offline mode: " + e.subject_ + " blocked");
}

DownloadError DownloadError::modelMissing(std::string repo, std::vector<std::string> missing) {
    DownloadError e(Case::modelMissing);
    e.subject_ = std::move(repo);
    e.missing_ = std::move(missing);
    return e.described("Velomir offline mode: required models missing for " + e.subject_ + ": " +
                       joined(e.missing_, ", "));
}

DownloadError DownloadError::invalidResponse(std::string hub) {
    DownloadError e(Case::invalidResponse);
    return e.described("Received an invalid response from " + hub + ".");
}

namespace {

// "The model hub", or "The model hub at <host>" for any hub but the public one.
std::string hubPhrase(const std::string& hub) {
    return hub == "Hugging Face" || hub.empty() || hub == "the model hub" ? "The model hub" : "The model hub at " + hub;
}

std::string statusText(int statusCode, const std::string& bodyLine) {
    return "(HTTP " + std::to_string(statusCode) + (bodyLine.empty() ? "" : ": " + bodyLine) + ")";
}

}  // namespace

DownloadError DownloadError::refused(std::string subject, int statusCode, std::string bodyLine, std::string hub) {
    DownloadError e(Case::refused);
    e.statusCode_ = statusCode;
    e.subject_ = std::move(subject);
    e.detail_ = std::move(bodyLine);
    return e.described(hubPhrase(hub) + " refused " + e.subject_ + " " + statusText(statusCode, e.detail_));
}

DownloadError DownloadError::unexpectedBody(std::string subject, std::string expected, int statusCode,
                                            std::string bodyLine, std::string hub) {
    DownloadError e(Case::unexpectedBody);
    e.statusCode_ = statusCode;
    e.subject_ = std::move(subject);
    e.detail_ = std::move(bodyLine);
    return e.described(hubPhrase(hub) + " sent no " + expected + " for " + e.subject_ + " " +
                       statusText(statusCode, e.detail_));
}

std::string describeError(const std::exception_ptr& error) {
    if (!error) return std::string();
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

std::exception_ptr httpStatusError(int statusCode) {
    return std::make_exception_ptr(foundation::Error(
        "HTTP", statusCode, "The operation couldn't be completed. (HTTP error " +
                                std::to_string(statusCode) + ".)"));
}

}  // namespace velomir
