/*
 * Turns the stored dictations and a few settings into the strings, choices and actions a window
 * can draw, with no widget code. It keeps no copy of the store: getters read the history and
 * settings afresh, so observers are told just that something changed and then ask again. Changes
 * of the store, the two settings, the query, the copied marks and the export problem all end in
 * the same changed() call. Copying also posts a timer to the main loop that takes the mark away
 * again. Exporting gathers the items, asks the save panel for a path, then writes.
 */
#include "Sources/Quendra/History/HistoryWindowModel.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/TextComparison.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <algorithm>
#include <chrono>

namespace quendra {

namespace {

constexpr double kCopiedSeconds = 1.2;

// Voice commands stay in the list, the search and the footer's count; this test keeps them out of
// the export's numbers.
bool isDictation(const HistoryItem& item) { return !item.command; }

int64_t dictationCount(const HistoryItems& items) {
    return std::count_if(items.begin(), items.end(), isDictation);
}

}  // namespace

// The callbacks capture `this`, so the model has to stay at one address while they are subscribed.
// subscriptions_ is declared after observers_ and so is destroyed before the list that changed()
// notifies.
HistoryWindowModel::HistoryWindowModel(Services services) : s_(std::move(services)) {
    const auto announce = [this] { changed(); };
    subscriptions_.push_back(s_.history.subscribe(announce, foundation::Delivery::immediate));
    subscriptions_.push_back(s_.settings.keepHistory.subscribe([announce](const bool&) { announce(); },
                                                               foundation::Delivery::immediate));
    // The empty state's text names the hotkey, so a new choice has to redraw it.
    subscriptions_.push_back(s_.settings.hotkey.subscribe([announce](const HotkeyChoice&) { announce(); },
                                                          foundation::Delivery::immediate));
}

foundation::Subscription HistoryWindowModel::subscribe(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

void HistoryWindowModel::setQuery(std::string query) {
    // Setting the same query again notifies nobody, which spares the observers a needless rebuild.
    if (query == query_) return;
    query_ = std::move(query);
    changed();
}

HistoryItems HistoryWindowModel::filter(const HistoryItems& items, const std::string& query) {
    if (query.empty()) return items;
    HistoryItems found;
    // Keeps the store's order and adds an item once even when several fields match. The raw
    // transcript counts too, so a row can be found by words its visible text lacks.
    for (const auto& item : items)
        if (unicode::containsIgnoringCase(item.text, query) || unicode::containsIgnoringCase(item.raw, query) ||
            unicode::containsIgnoringCase(item.app, query))
            found.push_back(item);
    return found;
}

HistoryItems HistoryWindowModel::filtered() const { return filter(s_.history.items(), query_); }

bool HistoryWindowModel::hasItems() const { return !s_.history.items().empty(); }

// Can be false while hasItems() is true: a store holding just voice commands has rows but nothing
// to export.
bool HistoryWindowModel::canExport() const { return dictationCount(s_.history.items()) > 0; }

bool HistoryWindowModel::showsHistoryOffNotice() const { return !s_.settings.keepHistory.get(); }

// The number is not grouped: 1200 items read "1200 dictations" here, while the export sheet writes
// "1,200". Zero takes the plural.
std::string HistoryWindowModel::footerText(size_t count) {
    if (count == 1) return "1 dictation, stored only on this computer. Right-click it for more.";
    return std::to_string(count) + " dictations, stored only on this computer. Right-click one for more.";
}

// Counts the whole store, voice commands included, whatever the query is.
std::string HistoryWindowModel::footer() const { return footerText(s_.history.items().size()); }

// The history switch is looked at first, so with history off the Privacy text wins over the
// invitation to speak.
HistoryWindowModel::EmptyState HistoryWindowModel::emptyState() const {
    if (!s_.settings.keepHistory.get())
        return {"Dictation history is off",
                "New dictations aren't saved. Turn on \u201CKeep a history of dictations\u201D in Privacy to save them "
                "on this computer.",
                "Open Privacy Settings\u2026", true};
    return {"No dictations yet",
            "Hold " + s_.settings.hotkey.get().mouseName() +
                " in any app and speak. Each dictation shows up here, stored only on this computer.",
            "Open Quick Start\u2026", static_cast<bool>(s_.openQuickStart)};
}

// Tests the same switch as emptyState(), so that the button does what its label says; change the
// two together. Without a callback the press does nothing.
void HistoryWindowModel::runEmptyStateAction() const {
    if (!s_.settings.keepHistory.get()) openPrivacySettings();
    else if (s_.openQuickStart) s_.openQuickStart();
}

void HistoryWindowModel::openPrivacySettings() const {
    if (s_.openPrivacySettings) s_.openPrivacySettings();
}

// The export's own date text stands in when the locale formatter gives no result.
std::string HistoryWindowModel::timeText(foundation::Date date, const foundation::TimeZone& timeZone,
                                         const std::string& locale) {
    return foundation::formatRelativeDateShortTime(date, locale, timeZone)
        .value_or(HistoryExport::textDate(date, timeZone));
}

// Parts are appended in a fixed order and can add up: one item may be a command and also carry a
// paste reason and a model reason. An absent optional flag counts as false.
std::string HistoryWindowModel::subtitle(const HistoryItem& item, const foundation::TimeZone& timeZone,
                                         const std::string& locale) {
    std::string line = timeText(item.date, timeZone, locale) + " \u00B7 " + item.app;
    if (item.command) line += " \u00B7 Command: \u201C" + item.raw + "\u201D";
    if (item.cancelled.value_or(false)) line += " \u00B7 cancelled, not pasted";
    if (item.notPasted.value_or(false))
        line += item.notPastedReason ? " \u00B7 not typed: " + *item.notPastedReason : " \u00B7 not pasted, left on the clipboard";
    if (auto why = modelAnswerNotUsed(item)) line += " \u00B7 model answer not used: " + *why;
    return line;
}

std::optional<std::string> HistoryWindowModel::modelAnswerNotUsed(const HistoryItem& item) {
    if (!item.timing) return std::nullopt;
    const std::string& via = item.timing->via;
    // For "rules (ai facts changed (name))" the prefix takes 10 of 31 characters, and substr(10,
    // 20) drops just the last parenthesis, so inner ones survive. The size test asks for at least
    // one character of reason: "rules (ai )" gives nothing.
    for (std::string_view road : {"rules (ai ", "command (ai "})
        if (via.size() > road.size() + 1 && via.starts_with(road) && via.back() == ')')
            return via.substr(road.size(), via.size() - road.size() - 1);
    return std::nullopt;
}

void HistoryWindowModel::copyRow(const foundation::UUID& id) {
    const auto& items = s_.history.items();
    const auto found = std::find_if(items.begin(), items.end(), [&](const HistoryItem& item) { return item.id == id; });
    // The row may have been deleted since it was drawn; then the clipboard and the marks stay as
    // they were.
    if (found == items.end()) return;
    s_.pasteboard.setString(found->text);
    copied_.insert(id);
    changed();
    // Each press clears the feedback 1.2 s on; the first such clear ends it.
    s_.mainLoop.postAfter(kCopiedSeconds, [this, id, alive = std::weak_ptr<bool>(alive_)] {
        // The weak pointer is tested first because the model may be gone when the timer fires, and
        // copied_ with it. erase() gives 0 when an earlier timer has already cleared the mark, and
        // then nobody is notified.
        if (alive.expired() || !copied_.erase(id)) return;
        changed();
    });
}

void HistoryWindowModel::copyText(const HistoryItem& item) { s_.pasteboard.setString(item.text); }

void HistoryWindowModel::copyRaw(const HistoryItem& item) { s_.pasteboard.setString(item.raw); }

std::string HistoryWindowModel::rawCopyTitle(const HistoryItem& item) {
    return item.command ? "Copy Spoken Command" : "Copy Original Transcript";
}

// Makes no changed() call itself; the redraw relies on the store's notification reaching the
// constructor's subscription.
void HistoryWindowModel::deleteItem(const foundation::UUID& id) { s_.history.deleteItem(id); }

// The items are emptied before the rewrite, so that the file is written from the empty list.
void HistoryWindowModel::clearAll() {
    s_.history.setItems({});
    s_.history.rewriteFile(true);
}

std::vector<HistoryWindowModel::ExportSheet::Choice> HistoryWindowModel::ExportSheet::rangeChoices() const {
    using HistoryExport::Range;
    // The counts leave out voice commands, to agree with what an export holds. A search that finds
    // commands alone reads "Search results (0)".
    std::vector<Choice> choices{{Range::all, "All (" + History::groupedCount(dictationCount(all)) + ")"},
                                {Range::last7Days, "Last 7 days"},
                                {Range::last30Days, "Last 30 days"}};
    if (matches)
        choices.push_back({Range::search, "Search results (" + History::groupedCount(dictationCount(*matches)) + ")"});
    return choices;
}

// The day ranges are reckoned from the moment of the call, not from when the sheet was opened.
HistoryItems HistoryWindowModel::ExportSheet::chosen(HistoryExport::Range range) const {
    return HistoryExport::items(all, range, matches.value_or(HistoryItems{}), std::chrono::system_clock::now(),
                                foundation::Calendar::current());
}

HistoryWindowModel::ExportSheet HistoryWindowModel::exportSheet() const {
    ExportSheet sheet{s_.history.items(), std::nullopt};
    if (!query_.empty()) sheet.matches = filtered();
    return sheet;
}

std::vector<std::pair<HistoryExport::Format, std::string>> HistoryWindowModel::formatChoices() {
    return {{HistoryExport::Format::text, "Text"}, {HistoryExport::Format::csv, "Spreadsheet (CSV)"}};
}

void HistoryWindowModel::exportToFile(HistoryExport::Range range, HistoryExport::Format format) {
    // Gathered from the store before the panel runs, not from the sheet's copy: dictations added
    // while the sheet was open are included, those added while the panel is open are not.
    const HistoryItems items = HistoryExport::items(s_.history.items(), range, filtered(),
                                                    std::chrono::system_clock::now(), foundation::Calendar::current());
    const std::string extension = format == HistoryExport::Format::csv ? "csv" : "txt";
    appkit::FilePanelOptions options;
    options.types = {extension};
    options.proposedName = "Quendra dictations." + extension;
    const auto chosen = s_.panels.runSavePanel(options);
    if (!chosen || chosen->empty()) return;
    // Building the data and writing it are both inside the try, so a failure of either is shown as
    // the export problem instead of leaving this method.
    try {
        foundation::writeFileAtomically(*chosen, HistoryExport::data(items, format, foundation::TimeZone::current()));
    } catch (const std::exception& error) {
        exportProblem_ = std::string("Couldn't save the file: ") + error.what();
        changed();
    }
}

void HistoryWindowModel::clearExportProblem() {
    if (!exportProblem_) return;
    exportProblem_.reset();
    changed();
}

}  // namespace quendra
