#include "Velomir/ModelHub/PartialFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/ReplyChecks.hpp"

#include <fstream>
#include <vector>

namespace velomir {
namespace fs = std::filesystem;

int64_t partialFileSize(const fs::path& file) {
    std::error_code error;
    auto size = fs::file_size(file, error);
    return error ? 0 : static_cast<int64_t>(size);
}

void deletePartial(const fs::path& partial) {
    std::error_code error;
    fs::remove(partial, error);
    fs::remove(fs::path(partial.string() + ".etag"), error);
}

std::optional<std::string> resumeValidator(const network::HTTPResponse& response) {
    auto etag = response.headers.value("ETag");
    if (etag && !etag->starts_with("W/")) return etag;
    return response.headers.value("Last-Modified");
}

void storeValidator(const network::HTTPResponse& response, const fs::path& validatorFile) {
    int status = response.statusCode;
    if (status == 206 || status < 200 || status > 299) return;
    if (auto validator = resumeValidator(response)) {
        try {
            foundation::writeFileAtomically(validatorFile, *validator);
        } catch (const std::exception&) {
            // Without a validator the next attempt starts over; nothing is lost.
        }
        return;
    }
    std::error_code error;
    fs::remove(validatorFile, error);
}

void validateDownloadedFile(const fs::path& file, const network::HTTPResponse* response,
                            const std::string& path, int64_t expectedSize) {
    if (response)
        if (auto type = htmlContentType(*response))
            throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + *type);
    std::error_code error;
    auto size = fs::file_size(file, error);
    if (error || size == 0) throw DownloadError::invalidArtifact(path, "empty file");
    if (std::ifstream in{file, std::ios::binary}) {
        std::vector<uint8_t> head(512);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        if (looksLikeHTML(head))
            throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
    }
    if (expectedSize >= 1 && static_cast<int64_t>(size) != expectedSize)
        throw DownloadError::invalidArtifact(
            path, "size mismatch (expected " + std::to_string(expectedSize) + " bytes, got " +
                      std::to_string(size) + ")");
}

}  // namespace velomir
