#pragma once
// The Dictionary page's state and operations without a display (`DictionarySettings`): the
// search, the selection, the word sheet and bulk sheet it has open, the removal it asks about
// and the short notice of an import, export or bulk add, which clears itself 6 s after it was
// set (a newer notice gets its own 6 s). Every change of the word list goes whole through
// `Settings::dictionary`, which writes dictionary.json. Main loop.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/VocabularyPages/WordSheet.hpp"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace appkit {
class Panels;
}
namespace foundation {
class MainLoop;
}

namespace quendra {

class Settings;

class DictionarySettings {
public:
    using Ids = std::set<foundation::UUID>;
    struct ContextItem {
        std::string title;  // "Edit…", "Remove", "Remove 3 Words"
        enum class Action { edit, remove } action;
        bool operator==(const ContextItem&) const = default;
    };

    // The alerts and file panels go through `panels`; the notice's wait runs on `mainLoop`.
    DictionarySettings(Settings& settings, appkit::Panels& panels, foundation::MainLoop& mainLoop);
    ~DictionarySettings();
    DictionarySettings(const DictionarySettings&) = delete;
    DictionarySettings& operator=(const DictionarySettings&) = delete;

    // Told after each change of the page's own state (the settings have their own observers).
    void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

    Settings& settings() { return settings_; }
    appkit::Panels& panels() { return panels_; }

    const std::string& query() const { return query_; }
    void setQuery(std::string query);
    const Ids& selection() const { return selection_; }
    void setSelection(Ids selection) { selection_ = std::move(selection); }
    const std::string& notice() const { return notice_; }
    void setNotice(std::string notice);

    // The list as shown (the search's entries, A to Z) and its header.
    std::vector<DictionaryEntry> shownEntries() const;
    std::string headerCaption() const;
    bool showsHeader(bool compact) const;
    // "No words match “<query>”." while the search hides every word; empty otherwise.
    std::string noMatchText() const;
    bool canExport() const;

    // The word sheet.
    static WordSheetItem newWordItem();
    static WordSheetItem editItem(const DictionaryEntry& entry);
    const std::optional<WordSheetItem>& sheet() const { return sheet_; }
    void openNewWord();
    void openEditor(const foundation::UUID& id);  // nothing for an id the dictionary lacks
    void sheetSaved(std::vector<DictionaryEntry> dictionary);
    void sheetCancelled();
    // "Delete Word": the sheet closes, then the removal is asked about.
    void sheetDeleted();

    // The bulk sheet.
    bool bulkOpen() const { return bulkOpen_; }
    void openBulk();
    void bulkCancelled();
    void addSeveral(std::string_view text);

    void importWordList();
    void exportWordList();

    // Removal: asks "Remove “<term>”?" or "Remove <n> words?" and removes on "Remove".
    const Ids& removing() const { return removing_; }
    std::string removalTitle() const;
    void confirmRemoval(Ids ids);
    void removeMarked();
    void deleteCommand();  // the Delete key: the selection, when there is one

    // The list's context menu for the ids it was opened on, and its primary action.
    std::vector<ContextItem> contextMenu(const Ids& ids) const;
    void chooseContextItem(const ContextItem& item, const Ids& ids);
    void primaryAction(const Ids& ids);

    static constexpr double noticeSeconds = 6;

private:
    void changed();
    void storeDictionary(std::vector<DictionaryEntry> dictionary);
    std::optional<DictionaryEntry> entry(const foundation::UUID& id) const;

    Settings& settings_;
    appkit::Panels& panels_;
    foundation::MainLoop& mainLoop_;
    std::function<void()> onChange_;
    std::string query_;
    Ids selection_;
    std::optional<WordSheetItem> sheet_;
    bool bulkOpen_ = false;
    Ids removing_;
    std::string notice_;
    foundation::TimerHandle noticeExpiry_;
};

}  // namespace quendra
