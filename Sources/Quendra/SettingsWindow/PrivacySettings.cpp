/*
 * Decides whether a change to the stored history takes effect at once or waits for an answer. A
 * request for a lower limit or an age-based deletion first works out how many items would go and
 * keeps that as a pending value; the matching delete call carries it out and the matching cancel
 * call drops it. The settings hold the limit in force, while customText holds what is typed and is
 * rewritten from a settled number after a commit or a cancel.
 */
#include "Sources/Quendra/SettingsWindow/PrivacySettings.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>

namespace quendra {

PrivacySettings::PrivacySettings(Settings& settings, History& history, const foundation::Clock& clock,
                                 const foundation::Calendar& calendar)
    : customText("5,000"), settings_(settings), history_(history), clock_(clock), calendar_(calendar) {}

int64_t PrivacySettings::held(int64_t value) { return std::clamp(value, kLeastLimit, kMostLimit); }

void PrivacySettings::appeared() { customText = History::groupedCount(settings_.historyCustomLimit.get()); }

// No value means no limit. Only the custom choice uses the second argument; the two fixed choices
// ignore it.
std::optional<int64_t> PrivacySettings::limitFor(HistoryKeep keep, int64_t custom) const {
    switch (keep) {
    case HistoryKeep::thousand: return 1000;
    case HistoryKeep::tenThousand: return 10000;
    case HistoryKeep::everything: return std::nullopt;
    case HistoryKeep::custom: return custom;
    }
    return std::nullopt;
}

// With 5,000 items stored, choosing the thousand limit leaves a pending trim of 4,000 and the
// settings untouched. A limit equal to the stored count deletes nothing, so it goes straight
// through.
void PrivacySettings::applyKeep(HistoryKeep keep, int64_t custom) {
    const int64_t limit = held(custom);
    if (keep == settings_.historyKeep.get() && limit == settings_.historyCustomLimit.get()) return;
    const auto stored = static_cast<int64_t>(history_.items().size());
    const std::optional<int64_t> newLimit = limitFor(keep, limit);
    if (newLimit && *newLimit < stored) {
        pendingTrim_ = PendingTrim{keep, limit, stored - *newLimit};
        return;
    }
    confirmTrim(keep, limit);
}

void PrivacySettings::confirmTrim(HistoryKeep keep, int64_t custom) {
    // Both settings are written before historyLimit() is read, so the history gets the new limit
    // and not the previous one.
    settings_.historyCustomLimit = custom;
    settings_.historyKeep = keep;
    customText = History::groupedCount(custom);
    history_.setLimit(settings_.historyLimit());
    pendingTrim_.reset();
}

void PrivacySettings::deletePendingTrim() {
    if (const std::optional<PendingTrim> pending = pendingTrim_) confirmTrim(pending->keep, pending->custom);
}

void PrivacySettings::cancelTrim() {
    pendingTrim_.reset();
    customText = History::groupedCount(settings_.historyCustomLimit.get());
}

std::optional<int64_t> PrivacySettings::parsedCustom() const {
    int64_t value = 0;
    int digits = 0;
    for (char c : customText) {
        if (c < '0' || c > '9') continue;  // a byte of a non-ASCII character is never an ASCII digit
        // Nine digits are at most 999,999,999, so the value cannot overflow before it is clamped.
        // Other characters are skipped: "5,000" reads as 5000 and "12a3" as 123.
        if (digits == 9) break;
        value = value * 10 + (c - '0');
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    return value;
}

void PrivacySettings::commitCustom() {
    // While a trim question is open, a commit is ignored, so it cannot replace the pending values.
    if (settings_.historyKeep.get() != HistoryKeep::custom || pendingTrim_) return;
    const std::optional<int64_t> parsed = parsedCustom();
    if (!parsed) {
        customText = History::groupedCount(settings_.historyCustomLimit.get());
        return;
    }
    const int64_t value = held(*parsed);
    customText = History::groupedCount(value);
    applyKeep(HistoryKeep::custom, value);
}

void PrivacySettings::askOlder(HistoryAge age) {
    // The cutoff is fixed when the question is asked, so a late answer deletes up to the same
    // moment that was counted.
    const foundation::Date cutoff = quendra::cutoff(age, clock_.now(), calendar_);
    pendingOlder_ = PendingOlder{age, cutoff, history_.countOlderThan(cutoff)};
}

void PrivacySettings::deletePendingOlder() {
    if (pendingOlder_ && pendingOlder_->count > 0) history_.deleteOlderThan(pendingOlder_->cutoff);
    pendingOlder_.reset();
}

void PrivacySettings::cancelOlder() { pendingOlder_.reset(); }

void PrivacySettings::deleteAll() {
    confirmClear_ = false;
    history_.setItems({});
    history_.rewriteFile(true);
}

std::string PrivacySettings::trimPrompt() const {
    return pendingTrim_ ? History::deletePrompt(pendingTrim_->deleting) : std::string();
}

std::string PrivacySettings::olderPrompt() const {
    return pendingOlder_ ? deletePrompt(pendingOlder_->age, pendingOlder_->count) : std::string();
}

std::optional<std::string> PrivacySettings::sizeFootnote() const {
    if (settings_.historyKeep.get() != HistoryKeep::custom) return std::nullopt;
    // Follows the typing before it is committed: "50" is estimated as 100 items, and a field
    // without digits uses the stored limit.
    const int64_t count = held(parsedCustom().value_or(settings_.historyCustomLimit.get()));
    return History::sizeEstimate(count, history_.bytesEach());
}

std::string PrivacySettings::storageCaption() const {
    return History::storageCaption(static_cast<int64_t>(history_.items().size()), history_.bytesOnDisk());
}

bool PrivacySettings::canClear() const { return !history_.items().empty(); }

}  // namespace quendra
