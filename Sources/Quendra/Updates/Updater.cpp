/*
 * Asks the update service for the newest release and decides whether it is newer than this build.
 * A request starts from the base address in the user defaults or the build's setting, gets the
 * service path and then its query items, and goes out through the caller's HTTP session. The reply
 * is decoded into a release whose fields may each be missing, or becomes an error that names the
 * HTTP status. Versions are compared as lists of numbers, separately from the network code, so the
 * one-line summary works on values alone. The only state written here is the install number in the
 * defaults.
 */
#include "Sources/Quendra/Updates/Updater.hpp"

#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/JSONReading.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/ProductHosts.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/UpdateBuildSettings.hpp"

#include <nlohmann/json.hpp>
#include <sys/utsname.h>

#include <algorithm>
#include <charconv>

namespace quendra::Updater {
namespace {

std::string orZero(const std::string& text) { return text.empty() || text == "dev" ? "0" : text; }

// "1.0.21" becomes 1, 0, 21, and "1..2" becomes 1, 2 because an empty piece adds nothing. An empty
// text gives an empty list, which the comparison later pads with zeros.
std::vector<long long> versionPieces(const std::string& version) {
    std::vector<long long> pieces;
    size_t start = 0;
    while (start <= version.size()) {
        size_t end = version.find('.', start);
        if (end == std::string::npos) end = version.size();
        if (end > start) {
            long long value = 0;
            const char* first = version.data() + start;
            const char* last = version.data() + end;
            // The conversion takes no leading spaces or plus sign and ignores the locale. For
            // "10x" it stops before the end, so the piece counts as 0, as does a number too large
            // for the type.
            auto [stop, error] = std::from_chars(first, last, value);
            // A piece counts only when it is a whole decimal number.
            pieces.push_back(error == std::errc() && stop == last && *first != '-' ? value : 0);
        }
        start = end + 1;
    }
    return pieces;
}

// A query's value with everything but the unreserved characters escaped.
std::string queryEscaped(const std::string& text) {
    // The loop below reads bytes as unsigned, so the high half used as an index into these digits
    // stays within 0 to 15 for non-ASCII text too.
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (foundation::isAsciiAlphanumeric(char(c)) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            // A space is byte 0x20, so its halves 2 and 0 give "%20". A character of several bytes
            // is escaped byte by byte.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string operatingSystem() {
    utsname name{};
    if (::uname(&name) != 0) return "Linux";
    return std::string(name.sysname) + " " + name.release;
}

}  // namespace

std::string appVersion() { return orZero(foundation::SystemProcessInfo::shared().bundle().shortVersion); }
std::string appBuild() { return orZero(foundation::SystemProcessInfo::shared().bundle().buildNumber); }

bool isNewer(const std::string& a, const std::string& b) {
    auto left = versionPieces(a);
    auto right = versionPieces(b);
    const size_t length = std::max(left.size(), right.size());
    left.resize(length, 0);
    right.resize(length, 0);
    for (size_t i = 0; i < length; ++i)
        if (left[i] != right[i]) return left[i] > right[i];
    return false;
}

network::URL settingQueryItems(const network::URL& url, const std::vector<QueryItem>& items) {
    std::string text = url.absoluteString();
    std::string fragment;
    // The fragment comes off before the query is looked for, because a question mark after "#"
    // belongs to the fragment. It is put back last.
    if (auto hash = text.find('#'); hash != std::string::npos) {
        fragment = text.substr(hash);
        text.erase(hash);
    }
    std::string query;
    if (auto mark = text.find('?'); mark != std::string::npos) {
        query = text.substr(mark + 1);
        text.erase(mark);
    }
    std::vector<std::string> kept;
    size_t start = 0;
    while (start < query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        std::string item = query.substr(start, end - start);
        // An item without "=" is its own name. The given names are escaped before comparing, since
        // the names in the address are in their escaped form.
        std::string name = item.substr(0, item.find('='));
        const bool replaced = std::any_of(items.begin(), items.end(),
                                          [&](const QueryItem& given) { return queryEscaped(given.first) == name; });
        // Kept items are carried over exactly as they stood, so existing escapes are not escaped
        // twice. Empty items, as in "a=1&&b=2", are dropped.
        if (!item.empty() && !replaced) kept.push_back(item);
        start = end + 1;
    }
    for (const auto& [name, value] : items) kept.push_back(queryEscaped(name) + "=" + queryEscaped(value));
    std::string joined;
    for (const auto& item : kept) joined += (joined.empty() ? "" : "&") + item;
    auto rebuilt = network::URL::parse(text + (joined.empty() ? "" : "?" + joined) + fragment);
    return rebuilt ? *rebuilt : url;
}

network::URL feedBaseURL(const KeyValueStore& defaults) {
    std::string text = UpdateBuildSettings::feedURL();
    if (auto stored = defaults.string(kFeedURLKey)) {
        auto parsed = network::URL::parse(*stored);
        // A stored text without a scheme or host could not be requested, so the build's own
        // address stays in use.
        if (parsed && !parsed->scheme().empty() && !parsed->host().empty()) text = *stored;
    }
    if (text.empty() || text.back() != '/') text += '/';
    auto url = network::URL::parse(text);
    return url ? *url : *network::URL::parse("https://" + std::string(ProductHosts::updateService) + "/");
}

network::URL serviceURL(const KeyValueStore& defaults, const std::string& path) {
    auto url = network::URL::parse(feedBaseURL(defaults).absoluteString() + path);
    return url ? *url : feedBaseURL(defaults);
}

std::string installNumber(KeyValueStore& defaults) {
    // A stored value that is not a UUID is treated like a missing one and overwritten. A valid one
    // is returned unchanged, so the number stays the same between checks.
    if (auto stored = defaults.string(kInstallNumberKey); stored && foundation::UUID::fromString(*stored))
        return *stored;
    std::string made = foundation::UUID().uuidString();
    defaults.set(foundation::DefaultsValue(made), kInstallNumberKey);
    return made;
}

std::optional<Release> decodeRelease(const std::string& body) {
    // With the last argument false a parse error gives a discarded value instead of an exception,
    // so an HTML error page ends as no release.
    auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    // One field of the wrong type rejects the whole reply: {"version":1} gives nothing rather than
    // a release without a version.
    try {
        return Release{foundation::jsonread::optionalString(json, "version"),
                       foundation::jsonread::optionalString(json, "notes"),
                       foundation::jsonread::optionalString(json, "url")};
    } catch (const foundation::JSONReadError&) {
        return std::nullopt;
    }
}

std::optional<network::URL> httpsAddress(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    auto url = network::URL::parse(*text);
    if (!url || url->scheme() != "https" || url->host().empty()) return std::nullopt;
    return url;
}

network::URL latestReleaseURL(KeyValueStore& defaults, bool shareUsageCounts) {
    std::vector<QueryItem> items = {{"version", appVersion()}, {"build", appBuild()}, {"os", operatingSystem()}};
    // The install number is asked for only inside this condition, because asking for it also
    // creates and stores it.
    if (shareUsageCounts) items.emplace_back("install", installNumber(defaults));
    return settingQueryItems(serviceURL(defaults, "v1/version"), items);
}

Release latestRelease(const network::HTTPSession& session, KeyValueStore& defaults, bool shareUsageCounts) {
    network::HTTPRequest request{latestReleaseURL(defaults, shareUsageCounts), {}, 20};
    request.headers.set("User-Agent", "Quendra/" + appVersion());
    auto [body, response] = session.data(request);
    // The body is decoded only for status 200. Any other status and an unreadable body both end in
    // the error below, whose text tells them apart: "HTTP 503." or "HTTP 200 with a reply it
    // couldn't read."
    auto release = response.statusCode == 200 ? decodeRelease(std::string(body.begin(), body.end())) : std::nullopt;
    if (!release)
        throw foundation::Error(foundation::kURLErrorDomain, foundation::URLErrorCode::badServerResponse,
                                "The update service answered HTTP " + std::to_string(response.statusCode) +
                                    (response.statusCode == 200 ? " with a reply it couldn't read." : "."));
    return *release;
}

std::string checkUpdateLine(const std::string& thisVersion, const std::optional<Release>& release) {
    // No release and a release without a version read the same, "none published". This test also
    // guards the two dereferences below.
    const bool published = release && release->version;
    std::string line = "this build " + thisVersion + "; newest " + (published ? *release->version : "none published") + "; ";
    if (published && isNewer(*release->version, thisVersion))
        return line + "update available: " + release->url.value_or("");
    return line + "up to date";
}

}  // namespace quendra::Updater
