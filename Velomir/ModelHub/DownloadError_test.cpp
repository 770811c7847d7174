#include "Velomir/ModelHub/DownloadError.hpp"

#include "Platform/Network/URL.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(DownloadErrorTest, DescriptionsOfEveryCase) {
    const std::pair<DownloadError, std::string> rows[] = {
        {DownloadError::rateLimited(429, "", "Hugging Face"), "Hugging Face rate limit encountered: "},
        {DownloadError::rateLimited(503, "busy", "models.lan:8080"), "models.lan:8080 rate limit encountered: busy"},
        {DownloadError::downloadFailed("a.bin", httpStatusError(404)),
         "Failed to download a.bin: The operation couldn't be completed. (HTTP error 404.)"},
        {DownloadError::modelNotFound("m"), "Model file not found: m"},
        {DownloadError::htmlErrorResponse("p", "<html>", "Hugging Face"),
         "Hugging Face returned HTML instead of JSON for p (rate limit or server issue): <html>"},
        {DownloadError::htmlErrorResponse("p", "", "127.0.0.1:9"),
         "127.0.0.1:9 returned HTML instead of JSON for p (rate limit or server issue): "},
        {DownloadError::invalidArtifact("f", "empty file"),
         "Downloaded artifact for f is invalid (empty file); refusing to cache it."},
        {DownloadError::stalled("f", 120.7),
         "Download of f stalled (no meaningful progress for 120s); cancelled for retry."},
        {DownloadError::stalled("f", 0.5, "127.0.0.1:8080"),
         "Download of f from 127.0.0.1:8080 stalled (no meaningful progress for 0s); cancelled for retry."},
        {DownloadError::networkDisabled("download(x)"), "Velomir offline mode: download(x) blocked"},
        {DownloadError::modelMissing("r", {"a", "b"}),
         "Velomir offline mode: required models missing for r: a, b"},
        {DownloadError::modelMissing("r", {}), "Velomir offline mode: required models missing for r: "},
        {DownloadError::invalidResponse("Hugging Face"), "Received an invalid response from Hugging Face."},
        {DownloadError::invalidResponse("mirror.example"), "Received an invalid response from mirror.example."},
        {DownloadError::refused("nvidia/parakeet-tdt-0.6b-v3", 403, "Cannot access gated repo.", "Hugging Face"),
         "The model hub refused nvidia/parakeet-tdt-0.6b-v3 (HTTP 403: Cannot access gated repo.)"},
        {DownloadError::refused("a.bin", 404, "", "127.0.0.1:9"), "The model hub at 127.0.0.1:9 refused a.bin (HTTP 404)"},
        {DownloadError::unexpectedBody("o/r", "file listing", 200, "<!doctype html>", "Hugging Face"),
         "The model hub sent no file listing for o/r (HTTP 200: <!doctype html>)"},
    };
    for (const auto& [error, text] : rows) EXPECT_EQ(error.what(), text);
}

// A failure names the hub that answered: a mirror or a test hub by its address, never the public
// hub it stands in for.
TEST(DownloadErrorTest, TheHubIsNamedByTheAddressThatAnswered) {
    const std::pair<const char*, const char*> rows[] = {
        {"https://huggingface.co/api/models/a/b/tree/main", "Hugging Face"},
        {"https://cdn-lfs.huggingface.co/x", "Hugging Face"},
        {"https://cas-bridge.xethub.hf.co/x", "Hugging Face"},
        {"https://nothuggingface.co/x", "nothuggingface.co"},
        {"https://huggingface.co.evil.example/x", "huggingface.co.evil.example"},
        {"http://127.0.0.1:8731/api/models/a/b", "127.0.0.1:8731"},
        {"https://models.quendra.app/models/a", "models.quendra.app"},
        {"http://user:secret@mirror.lan/x", "mirror.lan"},
    };
    for (const auto& [address, name] : rows) {
        auto url = network::URL::parse(address);
        ASSERT_TRUE(url) << address;
        EXPECT_EQ(hubName(*url), name) << address;
    }
}

}  // namespace
}  // namespace velomir
