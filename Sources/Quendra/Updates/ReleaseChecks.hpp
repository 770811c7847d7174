#pragma once
// The checks a downloaded release passes before anything is replaced, in their order: the
// archive's size and its Ed25519 signature under the update key compiled into the running copy;
// a careful extraction; one top folder that is an install of the same application at exactly
// the offered version, whose files are exactly those its files.sha256 lists. Each check logs
// "check passed: ..." or "check failed: ..." and throws the Failure of its sentence.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace quendra::PreviousVersionInstaller {

// True when `signature` (strict Base64 of 64 bytes) signs `data` under `publicKey` (strict
// Base64 of 32 bytes); any decoding problem is false.
bool edSignatureValid(std::string_view data, const std::string& signature, const std::string& publicKey);

// Size, key present, signature.
void checkDownload(const std::filesystem::path& file, const PreviousVersion::Item& item, const std::string& publicKey);

// Extracts the tar archive (gzip or not) into `into`, refusing absolute paths, "..", links that
// leave the tree, hard links, devices, pipes and set-id bits. Throws cannotOpen for an archive
// that does not read, notGenuine for a refused member.
void extractArchive(const std::filesystem::path& archive, const std::filesystem::path& into);

// The one folder inside `mount` (notGenuine unless there is exactly one and it holds the
// information file).
std::filesystem::path topFolder(const std::filesystem::path& mount);

// The install's identifier and version against the running copy and the offer, then every file
// against files.sha256.
void checkInstall(const std::filesystem::path& install, const PreviousVersion::Item& item, const Running& running);

// The manifest's name inside an install, and its text for a folder ("<sha256>  <path>" lines,
// sorted by path), as the release tooling writes it.
inline constexpr const char* kManifestName = "files.sha256";
std::string manifestText(const std::filesystem::path& install);

}  // namespace quendra::PreviousVersionInstaller
