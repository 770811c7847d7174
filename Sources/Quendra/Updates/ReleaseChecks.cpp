/*
 * Decides whether a downloaded release may be installed. checkDownload() judges the archive as raw
 * bytes; once it is extracted, topFolder() finds the install and checkInstall() compares its
 * identity, version and files with the offer and the manifest. Refusals in these steps go through
 * fail(), which logs the detail and throws the user's sentence. digests() serves both
 * checkInstall() and manifestText(), so checking and writing a manifest follow the same rules
 * about files and links.
 */
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"

#include "Platform/CryptoKit/Digest.hpp"
#include "Platform/CryptoKit/Signing.hpp"
#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/MappedData.hpp"
#include "Sources/Quendra/Updates/RollbackLog.hpp"

#include <fstream>
#include <map>

namespace quendra::PreviousVersionInstaller {
namespace fs = std::filesystem;
using PreviousVersion::FailureKind;

namespace {

// The log gets the technical line, the user only the sentence for `kind`. Being noreturn, it lets
// callers use a value right after the check that guards it.
[[noreturn]] void fail(const std::string& line, FailureKind kind, const std::string& version = "") {
    rollbackLog("check failed: " + line);
    throw PreviousVersion::failure(kind, version);
}

std::string fileSHA256(const fs::path& path) {
    // A file that cannot be opened gives an empty string, which matches no 64-character digest in
    // the manifest.
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    cryptokit::Hasher hasher(cryptokit::Hasher::Algorithm::sha256);
    // Reading in blocks keeps memory use fixed for large files. The last short read fails but
    // still reports its bytes through gcount(): 100,000 bytes are hashed as 65,536 and then
    // 34,464.
    char buffer[65536];
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) hasher.update(buffer, size_t(file.gcount()));
    return hasher.finalizeHex();
}

// A path is inside `root` when its lexically normal form starts with root's.
bool isInside(const fs::path& root, const fs::path& path) {
    // Works on the path text alone, folding ".." without looking at the disk. Comparing whole
    // components keeps "/a/install2" from passing as inside "/a/install". A root written with a
    // trailing slash ends in an empty component, which the return line allows for.
    auto normal = path.lexically_normal();
    auto base = root.lexically_normal();
    auto [rootEnd, pathEnd] = std::mismatch(base.begin(), base.end(), normal.begin(), normal.end());
    return rootEnd == base.end() || (std::next(rootEnd) == base.end() && rootEnd->empty());
}

// Relative path -> digest of every file (links followed, when they stay inside) under `install`,
// the manifest left out. A member that is neither a file nor a folder, or a link leaving the
// tree, is refused.
std::map<std::string, std::string> digests(const fs::path& install) {
    std::map<std::string, std::string> found;
    std::error_code error;
    // The iterator does not descend into linked folders, and such a link is refused below because
    // its target is not a regular file. A read error ends the loop and is turned into a refusal
    // after it, so a partly read tree is not returned.
    for (auto it = fs::recursive_directory_iterator(install, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Looks at the entry itself, so a link is seen as a link and not as its target.
        const auto status = it->symlink_status();
        const std::string relative = it->path().lexically_relative(install).generic_string();
        if (fs::is_directory(status)) continue;
        if (fs::is_symlink(status)) {
            auto target = fs::read_symlink(it->path(), error);
            // A relative target counts from the folder holding the link: "lib/a.so.1" pointing to
            // "a.so" resolves to "lib/a.so".
            const auto resolved = target.is_absolute() ? target : it->path().parent_path() / target;
            if (error || target.is_absolute() || !isInside(install, resolved) || !fs::is_regular_file(resolved))
                fail(relative + " links outside the install", FailureKind::notGenuine);
        } else if (!fs::is_regular_file(status)) {
            fail(relative + " isn't a plain file", FailureKind::notGenuine);
        }
        if (relative != kManifestName) found[relative] = fileSHA256(it->path());
    }
    if (error) fail("couldn't read the install (" + error.message() + ")", FailureKind::notGenuine);
    return found;
}

}  // namespace

bool edSignatureValid(std::string_view data, const std::string& signature, const std::string& publicKey) {
    auto key = foundation::base64Decoded(publicKey);
    // Ed25519 fixes the raw key at 32 bytes and the signature at 64, so other lengths are turned
    // away before the verifier runs.
    if (!key || key->size() != 32) return false;
    auto decoded = foundation::base64Decoded(signature);
    if (!decoded || decoded->size() != 64) return false;
    return cryptokit::ed25519IsValidSignature(*key, data, *decoded);
}

void checkDownload(const fs::path& file, const PreviousVersion::Item& item, const std::string& publicKey) {
    std::error_code error;
    const auto bytes = fs::file_size(file, error);
    // An unreadable size becomes -1, which equals no real length. Size is checked before the
    // signature, so a cut-off download is reported as incomplete and not as not genuine.
    const long long size = error ? -1 : static_cast<long long>(bytes);
    if (size != item.length)
        fail("size " + std::to_string(size) + " bytes, the server said " + std::to_string(item.length),
             FailureKind::incomplete);
    rollbackLog("check passed: size " + std::to_string(size) + " bytes");
    // Tested apart from the signature, since an empty key would also fail there and wrongly blame
    // the download.
    if (publicKey.empty()) fail("this build has no update public key", FailureKind::noKey);
    bool valid = false;
    try {
        auto mapped = foundation::MappedData::map(file);
        valid = edSignatureValid({reinterpret_cast<const char*>(mapped.bytes()), mapped.size()}, item.edSignature,
                                 publicKey);
    } catch (const std::exception&) {
        valid = false;  // an unreadable download counts as a failed signature
    }
    if (!valid) fail("EdDSA signature", FailureKind::notGenuine);
    rollbackLog("check passed: EdDSA signature (update key)");
}

fs::path topFolder(const fs::path& mount) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(mount, error)) entries.push_back(entry.path());
    // An unreadable `mount` leaves the list empty and is refused here as 0 entries. The count is
    // tested first, so entries[0] exists, and symlink_status() keeps a link to a folder from
    // counting as the folder.
    if (entries.size() != 1 || !fs::is_directory(fs::symlink_status(entries[0])))
        fail("the archive holds " + std::to_string(entries.size()) + " top entries, expected 1 folder",
             FailureKind::notGenuine);
    if (!fs::is_regular_file(fs::symlink_status(entries[0] / kInstallInfoPath)))
        fail("the archive's folder has no " + std::string(kInstallInfoPath), FailureKind::notGenuine);
    return entries[0];
}

void checkInstall(const fs::path& install, const PreviousVersion::Item& item, const Running& running) {
    const auto info = readInstallInfo(install);
    const auto& identifier = info.identifier;
    const auto& version = info.version;
    // A missing identifier or version compares unequal to any string, so it is refused like a
    // wrong one. That is why both can be dereferenced for the log line after these tests.
    if (identifier != running.bundleID)
        fail("identifier " + identifier.value_or("none") + ", expected " + running.bundleID, FailureKind::otherApp);
    if (version != item.version)
        fail("version " + version.value_or("none") + ", the server offered " + item.version, FailureKind::wrongVersion);
    rollbackLog("check passed: " + *identifier + " " + *version + " (build " + info.build.value_or("?") + ")");

    std::ifstream manifestFile(install / kManifestName, std::ios::binary);
    if (!manifestFile) fail("no " + std::string(kManifestName), FailureKind::notGenuine);
    std::map<std::string, std::string> listed;
    std::string line;
    while (std::getline(manifestFile, line)) {
        if (line.empty()) continue;
        // A line is 64 digest characters, two spaces and a path of at least one character, hence
        // 67 as the minimum. The path starts at index 66. If a path is listed twice, the later
        // line replaces the earlier.
        if (line.size() < 67 || line.compare(64, 2, "  ") != 0) fail("a line of files.sha256 is malformed", FailureKind::notGenuine);
        listed[line.substr(66)] = line.substr(0, 64);
    }
    const auto present = digests(install);
    // The comparison runs both ways: this loop catches added or altered files, and the next
    // catches listed files that are absent, which this one cannot see.
    for (const auto& [path, digest] : present) {
        auto it = listed.find(path);
        if (it == listed.end()) fail(path + " isn't listed in files.sha256", FailureKind::notGenuine);
        if (it->second != digest) fail(path + " doesn't match files.sha256", FailureKind::notGenuine);
    }
    for (const auto& [path, digest] : listed)
        if (!present.count(path)) fail(path + " is listed but missing", FailureKind::notGenuine);
    rollbackLog("check passed: " + std::to_string(present.size()) + " files as files.sha256 lists them");
}

std::string manifestText(const fs::path& install) {
    std::string text;
    // Writes the line format that checkInstall() parses. The map's order sorts the paths, so the
    // same tree gives the same text, and a tree that digests() refuses throws here too.
    for (const auto& [path, digest] : digests(install)) text += digest + "  " + path + "\n";
    return text;
}

}  // namespace quendra::PreviousVersionInstaller
