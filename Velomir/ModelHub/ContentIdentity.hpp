#pragma once
// Whether a local file holds the content a hub listing names: its size and its SHA-256 (large
// files) or git blob hash (small ones), read in 1 MiB pieces so no file is held in memory.
#include "Velomir/ModelHub/HubTreeLister.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace velomir {

// 64 lowercase hex digits. Throws foundation::Error when the file cannot be read.
std::string sha256OfFile(const std::filesystem::path& file);
// SHA-1 of "blob <size>\0" and the bytes: 40 lowercase hex digits. Throws as above.
std::string gitBlobSHA1OfFile(const std::filesystem::path& file, uint64_t size);
// The same of bytes in memory.
std::string sha256OfBytes(std::span<const uint8_t> bytes);
std::string gitBlobSHA1OfBytes(std::span<const uint8_t> bytes);

namespace ModelHub {

// Whether the identity is a well-formed digest (40 or 64 hex digits, either case) a file can be
// checked against.
bool isCheckableIdentity(const RemoteFile::ContentID& contentID);

// False for a missing identity (a file that cannot be checked is not trusted), a missing or
// non-regular file, a size other than a listed size of 0 or more, or a digest that is not 40 or
// 64 hex digits (either case). Read failures other than "not found" pass up.
bool contentMatches(int64_t listedSize, const std::optional<RemoteFile::ContentID>& contentID,
                    const std::filesystem::path& file);

}  // namespace ModelHub
}  // namespace velomir
