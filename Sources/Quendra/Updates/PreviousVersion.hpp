#pragma once
// Going back to an earlier release: the running copy, an offered release, the feature's one
// failure type with every sentence it shows, the service's answer and the rule for which
// releases may be offered, and the texts of the section and sheets. Everything here is pure
// except `Running::current` and `fetch`.
#include "Platform/Network/URL.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace network {
class HTTPSession;
}

namespace quendra {
class KeyValueStore;
}

namespace quendra::PreviousVersionInstaller {

// The running copy as the feature sees it. On Linux the install is a relocatable folder
// (bin/quendra, share/quendra/install.json, ...); `installFolder` is it.
struct Running {
    std::filesystem::path installFolder;
    std::string bundleID = "app.quendra.Quendra";
    std::string version = "0";
    std::string build = "0";
    std::string publicKey;  // Base64 of the update key compiled into this build; "" for none
    bool operator==(const Running&) const = default;

    // The folder that holds this process's executable (<folder>/bin/quendra) and what its
    // install.json says, with this build's compiled-in texts and key where it says nothing.
    static Running current();
};

// Where an install keeps its information file, relative to the install folder.
inline constexpr const char* kInstallInfoPath = "share/quendra/install.json";

// What an install's information file says; a field that is missing or no text is none, and so
// is everything of a file that cannot be read or is no JSON object.
struct InstallInfo {
    std::optional<std::string> identifier, version, build;
};
InstallInfo readInstallInfo(const std::filesystem::path& installFolder);

}  // namespace quendra::PreviousVersionInstaller

namespace quendra::PreviousVersion {

struct Item {
    std::string version;
    std::optional<std::string> build, publishedAt;
    network::URL url;
    int64_t length = 0;
    std::string edSignature;
    std::optional<std::string> note;
    bool operator==(const Item&) const = default;
};

// Every failure of the feature: one whole sentence for the user, saying nothing was changed.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& reason) : std::runtime_error(reason) {}
    std::string reason() const { return what(); }
};

enum class FailureKind {
    noRoom, downloadUnfinished, downloadNotKept, notAvailable, incomplete, noKey, notGenuine,
    otherApp, wrongVersion, cannotOpen, cannotSetUp, installerDidNotStart, downloadsNotWritable,
};
// The sentence of `kind`; `version` fills the two that name the offered release.
std::string failureText(FailureKind kind, const std::string& version = "1.0.20");
Failure failure(FailureKind kind, const std::string& version = "1.0.20");
// The thirteen sentences in order, with the sample version "1.0.20".
std::vector<std::string> failureTexts();
// A Failure's reason as it is; any other error's description followed by " Nothing was changed.".
std::string nothingChanged(const std::exception& error);

// The service's answer.
struct Versions {
    std::vector<Item> items;  // never empty
    bool operator==(const Versions&) const = default;
};
struct NoneEligible {
    bool operator==(const NoneEligible&) const = default;
};
struct Offline {
    bool operator==(const Offline&) const = default;
};
using Outcome = std::variant<Versions, NoneEligible, Offline>;
// "none", "offline" or "versions([1.0.20, 1.0.15])".
std::string describe(const Outcome& outcome);

// One entry of the reply as sent; every field may be missing.
struct Raw {
    std::optional<std::string> version, build, publishedAt, url;
    std::optional<int64_t> length;
    std::optional<std::string> edSignature, note;
};
// The reply's entries; nothing when the body is not {"versions":[...]} with the listed keys of
// the listed types (null counts as missing).
std::optional<std::vector<Raw>> decodeReply(const std::string& body);

// The status rule: 200 with a readable reply gives the eligible list (none when empty); 400 and
// 404 none; anything else, or no status, offline.
Outcome outcome(std::optional<int> status, const std::optional<std::string>& body, const std::string& current);

// The releases that may be offered to `current`, newest first, one per version: a version of
// letters, digits, ".", "_" and "-" only, older than `current`; an https address (http only to
// this machine); 1 byte to 1 GiB; a signature of exactly 64 bytes in strict Base64.
std::vector<Item> eligible(const std::vector<Raw>& entries, const std::string& current);
inline constexpr int64_t kLargestRelease = int64_t{1} << 30;
// Leading ASCII digits and dots after blanks: "1.0.21 test" gives "1.0.21".
std::string numericPrefix(const std::string& version);
// An address downloads may come from: https, or http to a loopback host.
bool isTrustedAddress(const network::URL& url);
// A version that may name files: non-empty, only [0-9A-Za-z._-] and not "." or "..".
bool isSafeVersion(const std::string& version);

// The list's address: the "previousVersionsURL" override when it parses with a scheme, else the
// service's "v1/previous-versions"; with current and build set as query items.
inline constexpr const char* kOverrideKey = "previousVersionsURL";
network::URL listURL(const std::optional<std::string>& override, const network::URL& serviceBase,
                     const std::string& version, const std::string& build);
network::URL listURL(const KeyValueStore& defaults, const std::string& version, const std::string& build);

// "host/path" of an address for log lines ("?" for a missing host).
std::string hostAndPath(const network::URL& url);

// Asks the service (blocking, 20 s idle limit); every failure is an Outcome. Logs what it asked
// and what came back.
Outcome fetch(const network::HTTPSession& session, const KeyValueStore& defaults,
              const PreviousVersionInstaller::Running& running);

// Texts.
std::string megabytes(int64_t bytes);  // whole megabytes of 10^6 bytes, at least "1"
std::optional<std::string> displayDate(const std::optional<std::string>& iso8601);  // "7 Nov 2026"
std::string subtitle(const std::optional<std::string>& date, int64_t size);
std::string confirmText(const std::string& current, const std::string& target, int64_t length);
std::string replaceText(const std::string& current);
std::string fallbackText(const std::string& current);
std::string listHeader(const std::string& current, bool several);
std::string savedText(const std::string& fileName);
std::string getBackCaption(const std::string& current);
std::string offlineText();
std::string confirmTitle(const std::string& version);   // "Go back to Quendra 1.0.17?"
std::string restartLabel(const std::string& version);   // "Restart as 1.0.17"
std::string releaseName(const std::string& version);    // "Quendra 1.0.17"

// Fixed texts of the section and the sheets.
namespace Texts {
inline constexpr const char* section = "Previous version";
inline constexpr const char* rowTitle = "Install a previous version";
inline constexpr const char* rowSubtitle = "Only if an update causes a problem. Your settings and dictionary stay.";
inline constexpr const char* button = "Install Previous Version…";
inline constexpr const char* buttonAsking = "Looking for versions…";
inline constexpr const char* noneTitle = "No eligible versions at this time.";
inline constexpr const char* noneExplanation =
    "If something stopped working after an update, Get Help or our support page can sort it out.";
inline constexpr const char* fallbackTitle = "Download a previous version";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* contactSupport = "Contact Support";
inline constexpr const char* ok = "OK";
inline constexpr const char* tryAgain = "Try Again";
inline constexpr const char* download = "Download";
inline constexpr const char* reveal = "Show in Files";
inline constexpr const char* done = "Done";
}  // namespace Texts

}  // namespace quendra::PreviousVersion
