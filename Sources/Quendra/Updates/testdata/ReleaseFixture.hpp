#pragma once
// For the update tests: a fake install folder (bin/quendra a script that notes it was started,
// the information file, the manifest) and release archives written with libarchive the way tar
// writes them, members of any kind included, signed with a key pair of the test's own.
#include "Platform/CryptoKit/Digest.hpp"
#include "Platform/CryptoKit/Signing.hpp"
#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quendra::testing {

struct Member {
    Member(std::string name, std::string content, unsigned type = AE_IFREG, unsigned mode = 0644,
           std::string linkTarget = "", bool hardLink = false)
        : name(std::move(name)), content(std::move(content)), type(type), mode(mode),
          linkTarget(std::move(linkTarget)), hardLink(hardLink) {}
    std::string name;
    std::string content;
    unsigned type;           // AE_IFREG, AE_IFDIR, AE_IFLNK, AE_IFCHR...
    unsigned mode;
    std::string linkTarget;  // for AE_IFLNK, or the member a hard link names
    bool hardLink;
};

inline void writeArchive(const std::filesystem::path& path, const std::vector<Member>& members) {
    archive* writer = archive_write_new();
    archive_write_add_filter_gzip(writer);
    archive_write_set_format_pax_restricted(writer);
    archive_write_open_filename(writer, path.c_str());
    for (const auto& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_filetype(entry, member.type);
        archive_entry_set_perm(entry, member.mode);
        if (member.hardLink) archive_entry_set_hardlink(entry, member.linkTarget.c_str());
        else if (member.type == AE_IFLNK) archive_entry_set_symlink(entry, member.linkTarget.c_str());
        if (member.type == AE_IFREG && !member.hardLink) archive_entry_set_size(entry, la_int64_t(member.content.size()));
        archive_write_header(writer, entry);
        if (!member.content.empty()) archive_write_data(writer, member.content.data(), member.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(writer);
    archive_write_free(writer);
}

inline std::string installInfo(const std::string& identifier, const std::string& version) {
    return "{\"identifier\":\"" + identifier + "\",\"version\":\"" + version + "\",\"build\":\"202610301810\"}\n";
}

// The members of a release whose top folder is `top`: bin/quendra (a script that touches
// $HOME/started-<version>), the information file, a library and its manifest.
inline std::vector<Member> releaseMembers(const std::string& version, const std::string& identifier = "app.quendra.Quendra",
                                          const std::string& top = "Quendra") {
    std::vector<Member> files = {
        {top + "/bin/quendra", "#!/bin/sh\ntouch \"$HOME/started-" + version + "\"\n", AE_IFREG, 0755},
        {top + "/share/quendra/install.json", installInfo(identifier, version)},
        {top + "/lib/libPlatformDesktop.so", "library " + version},
    };
    std::string manifest;
    for (const auto& file : files) {
        manifest += cryptokit::sha256Hex(file.content) + "  " + file.name.substr(top.size() + 1) + "\n";
    }
    std::vector<Member> members = {{top, "", AE_IFDIR, 0755}, {top + "/bin", "", AE_IFDIR, 0755}};
    members.insert(members.end(), files.begin(), files.end());
    members.push_back({top + "/files.sha256", manifest});
    return members;
}

inline std::string readBytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Writes an install folder at `folder` from the release's members (without the top folder).
inline void writeInstall(const std::filesystem::path& folder, const std::string& version) {
    for (const auto& member : releaseMembers(version)) {
        const auto relative = member.name.substr(std::string("Quendra").size());
        const auto path = folder.string() + relative;
        if (member.type == AE_IFDIR) {
            std::filesystem::create_directories(path);
            continue;
        }
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        foundation::writeFileAtomically(path, member.content, int(member.mode));
    }
}

struct KeyPair {
    std::string privateKey, publicKeyBase64;
};

inline KeyPair makeKeyPair() {
    auto pair = cryptokit::ed25519GenerateKeyPair();
    return {pair->privateKey, foundation::base64Encoded(pair->publicKey)};
}

inline std::string signatureOf(const KeyPair& key, const std::string& bytes) {
    return foundation::base64Encoded(*cryptokit::ed25519Sign(key.privateKey, bytes));
}

// A pid that no process has: a child that ran and was reaped.
inline int deadPid() {
    foundation::ChildProcess child({"/bin/true"});
    while (!child.exitResult()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return child.processIdentifier();
}

}  // namespace quendra::testing
