/*
 * Fetches one file over HTTP into a partial file on disk and checks the result. What one attempt
 * hands to the next lies in two files: the bytes received so far and the validator that names
 * their version. Control runs from judging those leftovers, through a streamed request that may
 * restart once from byte 0, to the status check and then the content check. The validator is
 * written during the stream, read by the next call and removed once the file is complete.
 */
#include "Velomir/ModelHub/FileDownloader.hpp"

#include "Platform/Foundation/ByteCountFormatter.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/DownloadLog.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/PartialFile.hpp"
#include "Velomir/ModelHub/ReplyChecks.hpp"

#include <cerrno>

namespace velomir {
namespace fs = std::filesystem;
namespace {

const AppLogger& fileDownloaderLogger() { return downloadLogger(); }

// Any failure to read counts as having no validator, so an unreadable file costs a full download
// instead of ending the call with an error.
std::optional<std::string> readValidator(const fs::path& file) {
    try {
        return foundation::readFileText(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Blank text gives an empty string, which the caller treats as no usable tag. A stored "tag"
// followed by a newline loses the newline, which must not end up inside a header value.
std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

// Throws for every reply status that does not leave a finished file to check.
void checkStatus(const StreamedReply& reply, const FileDownload& download) {
    const network::HTTPResponse& response = reply.response;
    // Rate limiting is tested first, so such a reply gets its own error kind before the general
    // refusal below can claim it.
    throwIfRateLimited(response, "downloading " + download.path, RetryHint::read);
    if (response.statusCode == 416) {
        // The kept bytes cannot be continued, so they go and the next call asks for the whole
        // file. Other refusals leave the partial file for a later resume.
        deletePartial(download.partialFile);
        throw DownloadError::invalidArtifact(download.path, "server rejected resume range (416)");
    }
    throwIfRefused(response, reply.refusalBody, download.path);
}

// What is left at the partial file's path that no download wrote (a pipe, a folder, a link) is
// removed, so the download neither waits on it nor writes through it.
void removeIfNotARegularFile(const fs::path& partial) {
    std::error_code error;
    // The status is that of the path itself, not of a link's target, so a link to a regular file
    // is removed too.
    const auto status = fs::symlink_status(partial, error);
    if (error || !fs::exists(status) || fs::is_regular_file(status)) return;
    fileDownloaderLogger().warning("Removing " + partial.string() + ": not a regular file");
    fs::remove_all(partial, error);
    if (error) throw foundation::Error::posix(error.value(), "Cannot remove the partial file", partial);
}

// Refuses a download whose bytes the partial file's folder has no room for, before any arrives.
void requireFreeSpace(const FileDownload& download, int64_t bytesToCome) {
    // An unknown size ends here: 0 listed with 500 bytes kept gives -500, which the unsigned cast
    // below would turn into a huge need.
    if (bytesToCome <= 0) return;
    const fs::path folder = download.partialFile.parent_path();
    std::error_code error;
    const auto space = fs::space(folder, error);
    // When the free space cannot be read, the download goes ahead.
    if (error || static_cast<std::uintmax_t>(bytesToCome) <= space.available) return;
    throw foundation::Error::posix(
        ENOSPC,
        "Not enough free space in " + folder.string() + " for " + download.path + ": it needs " +
            foundation::formatByteCountBinary(std::uint64_t(bytesToCome)) + ", " +
            foundation::formatByteCountBinary(space.available) + " are free",
        folder);
}

}  // namespace

fs::path downloadFile(const network::HTTPRequest& original, const FileDownload& download) {
    if (ModelHub::offlineMode())
        throw DownloadError::networkDisabled("download(" + download.path + ")");
    // The resume headers go on a copy, because a restart needs the request without them.
    network::HTTPRequest request = original;
    removeIfNotARegularFile(download.partialFile);
    int64_t existing = partialFileSize(download.partialFile);
    int64_t offset = 0;
    auto validator = readValidator(download.validatorFile);
    // Without a validator nobody can tell which version the kept bytes belong to, so they are not
    // resumed.
    if (!validator) {
        if (existing >= 1) deletePartial(download.partialFile);
    } else if (existing >= 1) {
        std::string tag = trimmed(*validator);
        if (tag.empty()) {
            deletePartial(download.partialFile);
        } else if (download.expectedSize <= 0 || existing < download.expectedSize) {
            // Positions count from 0, so 32768 kept bytes make 32768 the first missing one.
            request.headers.set("Range", "bytes=" + std::to_string(existing) + "-");
            // If the tag no longer matches, the server answers with the whole file instead of the
            // range.
            request.headers.set("If-Range", tag);
            fileDownloaderLogger().info("Resuming " + download.path + " from byte " + std::to_string(existing) +
                          " (attempt " + std::to_string(download.attempt) + ")");
            offset = existing;
        } else {
            // The partial file already has the listed size or more, so it is checked without a
            // request. If it fails, offset stays 0 and a full download follows.
            try {
                validateDownloadedFile(download.partialFile, nullptr, download.path,
                                       download.expectedSize);
                std::error_code ignored;
                fs::remove(download.validatorFile, ignored);
                return download.partialFile;
            } catch (const DownloadError&) {
                deletePartial(download.partialFile);
            }
        }
    }

    // Kept bytes already occupy their space: 65536 listed with 32768 kept needs room for 32768
    // more.
    requireFreeSpace(download, download.expectedSize - offset);
    StreamDownloadOptions options{offset, download.path, download.minStallBytes,
                                  download.stallWindow, download.expectedSize,
                                  download.configuration, download.onProgress,
                                  [&](const network::HTTPResponse& response) {
                                      // This runs inside the stream call, so a transfer that
                                      // breaks off midway can still leave a validator to resume
                                      // with.
                                      storeValidator(response, download.validatorFile);
                                  }};
    // A body past the listed size leaves no file worth resuming.
    auto stream = [&] {
        try {
            return streamDownload(request, download.partialFile, options);
        } catch (const DownloadError& error) {
            // Other errors, such as a stall, keep the bytes for the next attempt.
            if (error.kind() == DownloadError::Case::invalidArtifact)
                deletePartial(download.partialFile);
            throw;
        }
    };
    std::optional<StreamedReply> response;
    try {
        response = stream();
    } catch (const ResumeRangeMismatch&) {
        // A request from byte 0 has nothing to fall back to; repeating it would ask the same
        // again.
        if (offset == 0)
            throw DownloadError::invalidArtifact(download.path,
                                                 "partial reply does not start at byte 0");
        // Appending a range that starts elsewhere would splice two versions into one file.
        fileDownloaderLogger().warning("Partial reply for " + download.path + " does not continue byte " +
                         std::to_string(offset) + "; restarting from byte 0.");
        deletePartial(download.partialFile);
        // The Range header and the offset must be reset together. The lambda holds both by
        // reference, so the second call sees the new values.
        request = original;
        options.resumeOffset = 0;
        try {
            response = stream();
        } catch (const ResumeRangeMismatch&) {
            throw DownloadError::invalidArtifact(download.path,
                                                 "partial reply does not start at byte 0");
        }
    }
    // This must precede the content check, which would judge a refused reply by the short file
    // left from before and delete it.
    checkStatus(*response, download);
    try {
        validateDownloadedFile(download.partialFile, &response->response, download.path,
                               download.expectedSize);
    } catch (const DownloadError&) {
        deletePartial(download.partialFile);
        throw;
    }
    // The file has passed its check, so a failed removal here does not fail the download.
    std::error_code ignored;
    fs::remove(download.validatorFile, ignored);
    return download.partialFile;
}

}  // namespace velomir
