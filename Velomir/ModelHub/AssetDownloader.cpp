/*
 * Fetches one resource over HTTP and hands it to a replaceable handler that puts it in place.
 * `ensure` chooses the path by the descriptor's transfer mode: a DataMode body is collected in
 * memory, a FileMode body is streamed to a temporary file beside the destination. On both paths
 * the status is checked before the handler runs, so the body of an error answer never reaches the
 * destination. `fetchData` shares the request and the status check but returns the bytes and
 * touches no file.
 */
#include "Velomir/ModelHub/AssetDownloader.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"

#include <cerrno>
#include <cstdio>
#include <memory>

namespace velomir::AssetDownloader {
namespace fs = std::filesystem;
namespace {

constexpr double kRequestTimeout = 60;

network::HTTPRequest plainRequest(const network::URL& address) {
    network::HTTPRequest request;
    request.url = address;
    request.timeoutInterval = kRequestTimeout;
    return request;
}

// Both ends of the range pass: 299 is accepted, 300 throws with its status.
void requireSuccess(const network::HTTPResponse& response, const std::string& description) {
    if (response.statusCode < 200 || response.statusCode > 299)
        throw Error::invalidResponse(description, response.statusCode);
}

// Downloads the body into a temporary file beside `destination`, removed again unless the
// handler took it away.
void transferToFile(const Descriptor& descriptor, const network::HTTPSession& session) {
    // The UUID keeps two transfers to one destination from writing into the same file. Staying in
    // the destination's folder keeps both names on one file system, which the rename in moveFile
    // needs.
    fs::path temporary = ModelHub::withSuffix(descriptor.destinationURL,
                                              ".download-" + foundation::UUID().uuidString());
    // Declared before `file`, so it is destroyed after it: on an exception the file is closed
    // first and then removed. Once a handler has moved the file away, the removal finds nothing
    // and its error is ignored.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    } cleanup{temporary};
    std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(temporary.c_str(), "wb"),
                                                       &std::fclose);
    if (!file) ModelHub::throwIfFileError(std::error_code(errno, std::generic_category()),
                                          "Cannot create the file", temporary);
    int writeErrno = 0;  // the failed write's reason, which wins over the transfer called off
    network::HTTPSession::Handlers handlers;
    handlers.onData = [&](const char* bytes, size_t length) {
        // A short write need not set errno, so it is cleared first and EIO stands in when it stays
        // 0. That keeps writeErrno nonzero after every failed write, which the checks below rely
        // on. On a full disk it holds ENOSPC.
        errno = 0;
        if (std::fwrite(bytes, 1, length, file.get()) == length) return true;
        writeErrno = errno ? errno : EIO;
        return false;
    };
    network::HTTPRequest request = plainRequest(descriptor.remoteURL);
    request.maximumBodyLength = descriptor.maximumLength;
    auto throwWriteError = [&](int code) {
        ModelHub::throwIfFileError(std::error_code(code, std::generic_category()),
                                   "Cannot write the file", temporary);
    };
    network::HTTPResponse response;
    try {
        response = session.perform(request, handlers, foundation::CancellationToken::current());
    } catch (const std::exception&) {
        // Returning false from the handler ends the transfer, and the exception that follows would
        // tell only of that. The write's own reason is thrown in its place.
        if (writeErrno) throwWriteError(writeErrno);
        throw;
    }
    // Closing flushes what stdio still buffers, so a full disk may show only here. The pointer is
    // released first, or its deleter would close the file a second time. The file must be closed
    // before the handler gets it, so that it is complete.
    if (std::fclose(file.release()) != 0) throwWriteError(errno ? errno : EIO);
    // Covers a transfer that returns normally although the handler had stopped it.
    if (writeErrno) throwWriteError(writeErrno);
    requireSuccess(response, descriptor.description);
    // `ensure` comes here only when the mode is not DataMode; with a DataMode std::get would
    // throw.
    std::get<FileMode>(descriptor.transferMode).handler(temporary, descriptor.destinationURL);
}

}  // namespace

// The base class is initialised first, so the message is built from `description` before the
// member takes it over by move.
Error::Error(std::string description, int statusCode)
    : std::runtime_error("Unexpected response (status " + std::to_string(statusCode) +
                         ") while downloading " + description),
      description_(std::move(description)), statusCode_(statusCode) {}

Error Error::invalidResponse(std::string description, int statusCode) {
    return Error(std::move(description), statusCode);
}

const DataMode writeData{[](std::span<const uint8_t> body, const fs::path& destination) {
    foundation::writeFileAtomically(destination, body);
}};

const FileMode moveFile{[](const fs::path& temporary, const fs::path& destination) {
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present, and the removal takes the link and not its target. An empty folder at the
    // destination is removed too; a rename could not replace it with a file.
    if (fs::exists(fs::symlink_status(destination, error))) {
        fs::remove(destination, error);
        ModelHub::throwIfFileError(error, "Cannot remove the file", destination);
    }
    // A successful rename clears `error`, so the not-found result of the look above is not taken
    // for a failure.
    fs::rename(temporary, destination, error);
    ModelHub::throwIfFileError(error, "Cannot move the file into place", destination);
}};

fs::path ensure(const Descriptor& descriptor, const network::HTTPSession& session,
                const AppLogger& logger) {
    std::error_code error;
    // Presence alone decides; the content is not looked at. A failed look counts as absent and
    // leads to a download.
    if (descriptor.skipIfExists && fs::exists(descriptor.destinationURL, error))
        return descriptor.destinationURL;
    fs::create_directories(descriptor.destinationURL.parent_path(), error);
    ModelHub::throwIfFileError(error, "Cannot create the folder",
                               descriptor.destinationURL.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");
    if (const auto* mode = std::get_if<DataMode>(&descriptor.transferMode)) {
        auto [body, response] = session.data(plainRequest(descriptor.remoteURL),
                                             descriptor.maximumLength);
        requireSuccess(response, descriptor.description);
        mode->handler(body, descriptor.destinationURL);
    } else {
        transferToFile(descriptor, session);
    }
    logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
    return descriptor.destinationURL;
}

std::vector<uint8_t> fetchData(const network::URL& address, const std::string& description,
                               const network::HTTPSession& session, const AppLogger& logger,
                               uint64_t maximumLength) {
    logger.debug("Fetching " + description + " from " + address.absoluteString());
    auto [body, response] = session.data(plainRequest(address), maximumLength);
    requireSuccess(response, description);
    // `body` is a structured binding, which a plain return would copy; the move hands the bytes
    // over.
    return std::move(body);
}

}  // namespace velomir::AssetDownloader
