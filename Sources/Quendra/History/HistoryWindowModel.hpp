#pragma once
// What the "Dictation History" window shows and does, without a display: the search over the
// shared store, the footer and empty states, the rows' second lines, copying, deleting, Clear
// All and the export sheet with its save step. The window (HistoryWindow) draws it.
#include "Platform/Foundation/Calendar/TimeZone.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/History/HistoryExport.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace appkit {
class Panels;
class Pasteboard;
}  // namespace appkit
namespace foundation {
class Executor;
}

namespace quendra {

class History;
class Settings;

class HistoryWindowModel {
public:
    struct Services {
        History& history;
        Settings& settings;
        appkit::Pasteboard& pasteboard;
        appkit::Panels& panels;
        foundation::Executor& mainLoop;
        std::function<void()> openPrivacySettings;
        std::function<void()> openQuickStart;  // none: the empty state's button is hidden
    };
    explicit HistoryWindowModel(Services services);

    // Told of every change the window shows: the store's items, the settings read, the query,
    // the rows' "Copied" feedback, an export problem.
    [[nodiscard]] foundation::Subscription subscribe(std::function<void()> observer);

    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    // The items the list shows: all of them for an empty query, else those whose text, raw
    // transcript or app holds the query with case ignored (accents kept); never trimmed.
    HistoryItems filtered() const;
    static HistoryItems filter(const HistoryItems& items, const std::string& query);

    bool hasItems() const;
    // "Export…" needs a dictation that is not a voice command.
    bool canExport() const;
    // The "History is off" notice while history is switched off.
    bool showsHistoryOffNotice() const;
    std::string footer() const;
    static std::string footerText(size_t count);

    struct EmptyState {
        std::string title, text, button;
        bool buttonShown = true;
        bool operator==(const EmptyState&) const = default;
    };
    EmptyState emptyState() const;
    void runEmptyStateAction() const;
    void openPrivacySettings() const;

    // The row's second line: "<time> · <app>", the command, "cancelled, not pasted", why the
    // text was not typed, why the model's answer was not used.
    static std::string subtitle(const HistoryItem& item, const foundation::TimeZone& timeZone,
                                const std::string& locale);
    // Why the language model's answer was not used, as the finishing step wrote it into the
    // timing's road ("rules (ai facts changed (name))" gives "facts changed (name)"), or nothing.
    static std::optional<std::string> modelAnswerNotUsed(const HistoryItem& item);
    // "Today, 1:02 PM": the locale's relative date and short time.
    static std::string timeText(foundation::Date date, const foundation::TimeZone& timeZone, const std::string& locale);

    // The row's Copy button: copies the text and reads "Copied" until 1.2 s after the press.
    void copyRow(const foundation::UUID& id);
    bool isCopied(const foundation::UUID& id) const { return copied_.count(id) > 0; }
    // The context menu: "Copy", "Copy Original Transcript" / "Copy Spoken Command".
    void copyText(const HistoryItem& item);
    void copyRaw(const HistoryItem& item);
    static std::string rawCopyTitle(const HistoryItem& item);
    void deleteItem(const foundation::UUID& id);
    // After "Delete All": the store emptied and its file rewritten, the older backup dropped.
    void clearAll();

    // The export sheet, built from the items as they are when it opens.
    struct ExportSheet {
        HistoryItems all;
        std::optional<HistoryItems> matches;  // the search results, when there is a query
        struct Choice {
            HistoryExport::Range range;
            std::string title;
            bool operator==(const Choice&) const = default;
        };
        std::vector<Choice> rangeChoices() const;
        // What the range would export now (voice commands never).
        HistoryItems chosen(HistoryExport::Range range) const;
    };
    ExportSheet exportSheet() const;
    static std::vector<std::pair<HistoryExport::Format, std::string>> formatChoices();
    // The save step: the panel, then the file written atomically; a failed write sets
    // exportProblem, a cancelled panel does nothing.
    void exportToFile(HistoryExport::Range range, HistoryExport::Format format);
    const std::optional<std::string>& exportProblem() const { return exportProblem_; }
    void clearExportProblem();

private:
    void changed() { observers_.notify(); }

    Services s_;
    std::string query_;
    std::set<foundation::UUID> copied_;
    std::optional<std::string> exportProblem_;
    foundation::ObserverList<> observers_;
    std::vector<foundation::Subscription> subscriptions_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quendra
