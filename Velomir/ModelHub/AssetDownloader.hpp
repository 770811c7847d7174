#pragma once
// Makes one resource file (a pronunciation asset, a lexicon cache) present at a local path with
// one plain request: no resume, no retry, no stall watch, no authorization. Blocks.
#include "Platform/Network/HTTPSession.hpp"
#include "Platform/Network/URL.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace velomir {

class AppLogger;

namespace AssetDownloader {

// The body in memory, handed over with the destination.
struct DataMode {
    std::function<void(std::span<const uint8_t> body, const std::filesystem::path& destination)>
        handler;
};
// The body in a temporary file beside the destination, handed over with the destination.
struct FileMode {
    std::function<void(const std::filesystem::path& temporary,
                       const std::filesystem::path& destination)>
        handler;
};
using TransferMode = std::variant<DataMode, FileMode>;

// The most bytes of one resource unless its descriptor names another limit.
inline constexpr uint64_t kDefaultMaximumLength = uint64_t{64} << 20;

struct Descriptor {
    std::string description;  // names the file in log lines and errors
    network::URL remoteURL;
    std::filesystem::path destinationURL;
    bool skipIfExists;
    TransferMode transferMode;
    uint64_t maximumLength = kDefaultMaximumLength;  // a longer body fails the transfer
};

class Error : public std::runtime_error {
public:
    // "Unexpected response (status <status>) while downloading <description>"; -1: not HTTP.
    static Error invalidResponse(std::string description, int statusCode);
    const std::string& description() const noexcept { return description_; }
    int statusCode() const noexcept { return statusCode_; }

private:
    Error(std::string description, int statusCode);
    std::string description_;
    int statusCode_;
};

// Writes the bytes to the destination atomically.
extern const DataMode writeData;
// Replaces the destination with the temporary file.
extern const FileMode moveFile;

// The destination, present. Throws Error::invalidResponse for a status outside 200 to 299,
// transfer and handler failures as they come.
std::filesystem::path ensure(const Descriptor& descriptor, const network::HTTPSession& session,
                             const AppLogger& logger);

// The body of `address`; throws like ensure.
std::vector<uint8_t> fetchData(const network::URL& address, const std::string& description,
                               const network::HTTPSession& session, const AppLogger& logger,
                               uint64_t maximumLength = kDefaultMaximumLength);

}  // namespace AssetDownloader
}  // namespace velomir
