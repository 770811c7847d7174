// The previous-versions service: its address, its reply, and which releases may be offered.
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/RollbackLog.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace quendra::PreviousVersion {
namespace {

// Strips spaces and tabs, and line breaks only when asked, from both ends; blanks inside the text
// stay. Text made up of blanks alone gives an empty string, because the first loop then stops at
// `end`.
std::string trimmed(const std::string& text, bool lineBreaksToo) {
    auto blank = [&](char c) { return c == ' ' || c == '\t' || (lineBreaksToo && (c == '\n' || c == '\r')); };
    size_t start = 0, end = text.size();
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.substr(start, end - start);
}

}  // namespace

// The form used in log lines. It leaves out the query, and an address without a host shows as "?"
// followed by its path.
std::string hostAndPath(const network::URL& url) { return (url.host().empty() ? "?" : url.host()) + url.path(); }

std::string describe(const Outcome& outcome) {
    if (std::holds_alternative<NoneEligible>(outcome)) return "none";
    if (std::holds_alternative<Offline>(outcome)) return "offline";
    std::string list;
    for (const auto& item : std::get<Versions>(outcome).items) list += (list.empty() ? "" : ", ") + item.version;
    return "versions([" + list + "])";
}

// Reads the reply's shape only; whether a release may be offered is decided in eligible(). Unknown
// keys are ignored, but one entry that isn't an object, or one field that can't be read, discards
// the whole reply instead of shortening the list.
std::optional<std::vector<Raw>> decodeReply(const std::string& body) {
    // With exceptions switched off, broken JSON comes back as a discarded value, which the next
    // line tests for.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    auto versions = json.find("versions");
    if (versions == json.end() || !versions->is_array()) return std::nullopt;
    std::vector<Raw> entries;
    try {
        namespace read = foundation::jsonread;
        for (const auto& entry : *versions) {
            if (!entry.is_object()) return std::nullopt;
            entries.push_back({read::optionalString(entry, "version"), read::optionalString(entry, "build"),
                               read::optionalString(entry, "published_at"), read::optionalString(entry, "url"),
                               read::optionalInteger(entry, "length"), read::optionalString(entry, "ed_signature"),
                               read::optionalString(entry, "note")});
        }
    } catch (const foundation::JSONReadError&) {
        return std::nullopt;
    }
    return entries;
}

// Turns an HTTP result into what the user is told. No status means no answer arrived. 400 and 404
// count as the service saying it has nothing; other statuses besides 200, and a 200 with an
// unreadable body, count as offline. Versions never holds an empty list, which callers rely on
// when they take its first item.
Outcome outcome(std::optional<int> status, const std::optional<std::string>& body, const std::string& current) {
    if (!status) return Offline{};
    if (*status == 400 || *status == 404) return NoneEligible{};
    if (*status != 200 || !body) return Offline{};
    auto entries = decodeReply(*body);
    if (!entries) return Offline{};
    auto items = eligible(*entries, current);
    if (items.empty()) return NoneEligible{};
    return Versions{std::move(items)};
}

// Keeps the leading digits and dots: "1.0.21-beta" gives "1.0.21", while text that starts with a
// letter gives an empty string.
std::string numericPrefix(const std::string& version) {
    std::string text = trimmed(version, false);
    size_t end = 0;
    while (end < text.size() && (foundation::isAsciiDigit(text[end]) || text[end] == '.')) ++end;
    return text.substr(0, end);
}

// Filters entry by entry and skips an unfit one without failing the rest. An entry must pass each
// check before its version is marked as taken, so a broken entry doesn't block a later good one
// with the same version; among good duplicates the first wins.
std::vector<Item> eligible(const std::vector<Raw>& entries, const std::string& current) {
    const std::string currentNumber = numericPrefix(current);
    std::set<std::string> taken;
    std::vector<Item> items;
    for (const auto& entry : entries) {
        if (!entry.version) continue;
        const std::string version = trimmed(*entry.version, false);
        // The version becomes part of the archive's file name, so one like "1.0.20/x" is dropped
        // here.
        if (!Updater::isSafeVersion(version)) continue;
        auto url = entry.url ? network::URL::parse(*entry.url) : std::nullopt;
        if (!url || !Updater::isTrustedAddress(*url)) continue;
        if (!entry.length || *entry.length < 1 || *entry.length > kLargestRelease) continue;
        // Decoded only to check the form: an Ed25519 signature is 64 bytes long. The item keeps
        // the Base64 text, and the archive itself is verified after the download.
        auto signature = entry.edSignature ? foundation::base64Decoded(*entry.edSignature) : std::nullopt;
        if (!signature || signature->size() != 64) continue;
        // The running version comes first, so this keeps only releases older than it: on 1.0.21,
        // 1.0.20 stays, while 1.0.21 and 1.0.22 go.
        if (!Updater::isNewer(currentNumber, version)) continue;
        if (!taken.insert(version).second) continue;
        std::optional<std::string> note;
        if (entry.note) {
            std::string text = trimmed(*entry.note, true);
            if (!text.empty()) note = text;
        }
        items.push_back({version, entry.build, entry.publishedAt, *url, *entry.length, *entry.edSignature, note});
    }
    // Newest first, which makes the first item the one closest to the running version and the
    // default choice in the sheet.
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return Updater::isNewer(a.version, b.version); });
    return items;
}

// The override is used only when it parses and has a scheme; otherwise the service's own address
// applies. The path is joined to the base as plain text, so the base has to end with a slash.
network::URL listURL(const std::optional<std::string>& override, const network::URL& serviceBase,
                     const std::string& version, const std::string& build) {
    std::optional<network::URL> address;
    if (override) {
        auto parsed = network::URL::parse(*override);
        if (parsed && !parsed->scheme().empty()) address = parsed;
    }
    if (!address) address = network::URL::parse(serviceBase.absoluteString() + "v1/previous-versions");
    if (!address) address = serviceBase;
    return Updater::settingQueryItems(*address, {{"current", version}, {"build", build}});
}

network::URL listURL(const KeyValueStore& defaults, const std::string& version, const std::string& build) {
    return listURL(defaults.string(kOverrideKey), Updater::feedBaseURL(defaults), version, build);
}

// Blocks until the reply is in, and reports network errors as Offline instead of throwing, so
// callers have only the three outcomes to handle. The outcome is logged on each way out.
Outcome fetch(const network::HTTPSession& session, const KeyValueStore& defaults,
              const PreviousVersionInstaller::Running& running) {
    const auto address = listURL(defaults, running.version, running.build);
    rollbackLog("asking " + hostAndPath(address) + " (current " + running.version + ", build " + running.build + ")");
    // The override comes from stored settings and can hold any address, so it is checked before a
    // request goes out.
    if (!Updater::isTrustedAddress(address)) {
        rollbackLog("couldn't reach the server: the list's address isn't https");
        return Offline{};
    }
    network::HTTPRequest request{address, {}, 20};
    request.headers.set("User-Agent", "Quendra/" + running.version);
    std::optional<int> status;
    Outcome result = Offline{};
    try {
        auto [body, response] = session.data(request, Updater::kServiceReplyLimit);
        status = response.statusCode;
        result = outcome(status, std::string(body.begin(), body.end()), running.version);
    } catch (const std::exception& error) {
        rollbackLog(std::string("couldn't reach the server: ") + error.what());
        return Offline{};
    }
    const std::string prefix = "HTTP " + std::to_string(status.value_or(0)) + ": ";
    if (auto* versions = std::get_if<Versions>(&result)) {
        std::string list;
        for (const auto& item : versions->items)
            list += (list.empty() ? "" : ", ") + item.version + (item.build ? " (build " + *item.build + ")" : "");
        rollbackLog(prefix + "offered " + list);
    } else {
        rollbackLog(prefix + (std::holds_alternative<NoneEligible>(result) ? "no eligible versions" : "treated as offline"));
    }
    return result;
}

}  // namespace quendra::PreviousVersion
