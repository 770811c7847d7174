#include "Velomir/ModelHub/DownloadError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(DownloadErrorTest, DescriptionsOfEveryCase) {
    const std::pair<DownloadError, std::string> rows[] = {
        {DownloadError::rateLimited(429, ""), "Hugging Face rate limit encountered: "},
        {DownloadError::downloadFailed("a.bin", httpStatusError(404)),
         "Failed to download a.bin: The operation couldn't be completed. (HTTP error 404.)"},
        {DownloadError::modelNotFound("m"), "Model file not found: m"},
        {DownloadError::htmlErrorResponse("p", "<html>"),
         "HuggingFace returned HTML instead of JSON for p (rate limit or server issue): <html>"},
        {DownloadError::invalidArtifact("f", "empty file"),
         "Downloaded artifact for f is invalid (empty file); refusing to cache it."},
        {DownloadError::stalled("f", 120.7),
         "Download of f stalled (no meaningful progress for 120s); cancelled for retry."},
        {DownloadError::stalled("f", 0.5),
         "Download of f stalled (no meaningful progress for 0s); cancelled for retry."},
        {DownloadError::networkDisabled("download(x)"), "Velomir offline mode: download(x) blocked"},
        {DownloadError::modelMissing("r", {"a", "b"}),
         "Velomir offline mode: required models missing for r: a, b"},
        {DownloadError::modelMissing("r", {}), "Velomir offline mode: required models missing for r: "},
        {DownloadError::invalidResponse(), "Received an invalid response from Hugging Face."},
    };
    for (const auto& [error, text] : rows) EXPECT_EQ(error.what(), text);
}

}  // namespace
}  // namespace velomir
