// The sentences and texts of the previous-version feature.
#include "Sources/Quendra/Basics/ProductHosts.hpp"
#include "Sources/Quendra/Updates/PreviousVersion.hpp"

#include "Platform/Foundation/Dates.hpp"

#include <cmath>
#include <ctime>

namespace quendra::PreviousVersion {

// Only notAvailable and cannotSetUp put `version` in their sentence; the other kinds ignore it.
// Each sentence itself says that nothing was changed, which nothingChanged() counts on when it
// returns a reason as it stands. A new kind must keep to that.
std::string failureText(FailureKind kind, const std::string& version) {
    switch (kind) {
    case FailureKind::noRoom: return "There's no room for the download on this computer. Nothing was changed.";
    case FailureKind::downloadUnfinished:
        return "The download didn't finish. Check your connection and try again. Nothing was changed.";
    case FailureKind::downloadNotKept: return "The download couldn't be saved on this computer. Nothing was changed.";
    case FailureKind::notAvailable:
        return version + " isn't available to download right now. Try again later. Nothing was changed.";
    case FailureKind::incomplete: return "The download was incomplete, so nothing was changed. Try again.";
    case FailureKind::noKey:
        return "This copy of Quendra can't check downloads, so nothing was changed. Please contact support.";
    case FailureKind::notGenuine:
        return "The download didn't check out, so nothing was changed. If it happens again, please contact support.";
    case FailureKind::otherApp:
        return "The download was a different app, so nothing was changed. Please contact support.";
    case FailureKind::wrongVersion:
        return "The download was the wrong version, so nothing was changed. Please contact support.";
    case FailureKind::cannotOpen: return "The download couldn't be opened, so nothing was changed. Try again.";
    case FailureKind::cannotSetUp: return version + " couldn't be set up, so nothing was changed. Try again.";
    case FailureKind::installerDidNotStart: return "The installer couldn't start, so nothing was changed. Try again.";
    case FailureKind::downloadsNotWritable: return "It couldn't be saved to your Downloads folder. Nothing was changed.";
    }
    // Reached only by a value outside the cases above, which yields an empty text.
    return {};
}

Failure failure(FailureKind kind, const std::string& version) { return Failure(failureText(kind, version)); }

std::vector<std::string> failureTexts() {
    std::vector<std::string> texts;
    // Walks the enum by number, so downloadsNotWritable must stay the last kind and the values
    // must run from 0 without gaps. A kind added after it would be left out of the list.
    for (int kind = 0; kind <= int(FailureKind::downloadsNotWritable); ++kind)
        texts.push_back(failureText(FailureKind(kind)));
    return texts;
}

std::string nothingChanged(const std::exception& error) {
    // Casting the address gives null for other exception types where a reference cast would throw.
    // Other errors get the closing sentence added: "Disk error." becomes "Disk error. Nothing was
    // changed."
    if (auto* known = dynamic_cast<const Failure*>(&error)) return known->reason();
    return std::string(error.what()) + " Nothing was changed.";
}

std::string megabytes(int64_t bytes) {
    // Decimal megabytes, rounded to the nearest whole: 48,400,000 bytes give 48 and 1,500,000 give
    // 2. A result below 1 is raised to 1, so 300,000 bytes read as 1 and not as 0.
    const long long whole = std::llround(double(bytes) / 1'000'000.0);
    return std::to_string(whole < 1 ? 1 : whole);
}

// A missing date, one that does not parse and one that cannot be converted all end as nullopt, so
// callers have a single case to handle.
std::optional<std::string> displayDate(const std::optional<std::string>& iso8601) {
    if (!iso8601) return std::nullopt;
    auto date = foundation::parseISO8601(*iso8601);
    if (!date) return std::nullopt;
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*date);
    std::tm parts{};
    // UTC keeps the shown day the same in every time zone. The fixed month table keeps the text in
    // English whatever the locale.
    if (!::gmtime_r(&seconds, &parts)) return std::nullopt;
    // tm_mon counts from 0, so 2 picks "Mar"; tm_year counts from 1900, so 124 becomes 2024.
    return std::to_string(parts.tm_mday) + " " + months[parts.tm_mon] + " " + std::to_string(parts.tm_year + 1900);
}

std::string subtitle(const std::optional<std::string>& date, int64_t size) {
    const std::string sizeText = megabytes(size) + " MB";
    // Without a usable date the whole "Released" part goes and the size stands alone, as in "48
    // MB".
    if (auto shown = displayDate(date)) return "Released " + *shown + " · " + sizeText;
    return sizeText;
}

// The size goes through megabytes(), as in subtitle(), so the confirmation and the fallback list
// round the same length alike.
std::string confirmText(const std::string& current, const std::string& target, int64_t length) {
    return "You're on " + current + ". Quendra will download " + target + " (" + megabytes(length) +
           " MB), install it and restart. It takes about half a minute.";
}

// `current` is the version being left: it is both the one moved to the Trash and the one skipped
// by updates.
std::string replaceText(const std::string& current) {
    return "Your settings, dictionary and history stay. " + current +
           " goes to the Trash. Automatic updates will skip " + current + " and offer the next new version.";
}

// Counterpart of replaceText() for when the user replaces the app by hand, so it gives the steps
// and keeps the same promise about skipped updates.
std::string fallbackText(const std::string& current) {
    return "It saves to Downloads. Then quit Quendra, open the file and drag Quendra into Applications to "
           "replace this version. Automatic updates will skip " +
           current + " and offer the next new version.";
}

// `several` only picks the wording; the sheet sets it when more than one version is listed.
std::string listHeader(const std::string& current, bool several) {
    return "You're on " + current + (several ? ". These versions are allowed:" : ". This version is the last one before it:");
}

// Expects a bare file name; the sheet strips the folder from the saved path first.
std::string savedText(const std::string& fileName) {
    return fileName + " is in Downloads. Quit Quendra, open the file and drag Quendra into Applications.";
}

std::string getBackCaption(const std::string& current) {
    // The address comes from the same constant as in offlineText(), so both texts name one site.
    return "Want " + current + " back later? Use Check for Updates… or download it from " +
           std::string(ProductHosts::website) + ".";
}

std::string offlineText() {
    return "Couldn't reach " + std::string(ProductHosts::website) + ". Check your connection and try again.";
}

std::string confirmTitle(const std::string& version) { return "Go back to Quendra " + version + "?"; }
std::string restartLabel(const std::string& version) { return "Restart as " + version; }
std::string releaseName(const std::string& version) { return "Quendra " + version; }

}  // namespace quendra::PreviousVersion
