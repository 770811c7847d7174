#pragma once
// The Settings window: a fixed 820 × 600 window with a 210-point sidebar (the search field over
// the page list in two groups, or over the search results) and the selected page beside it. The
// pages come from a table of builders, one per page; a page is built afresh each time it becomes
// the selected one, and a page without a builder shows only its title. The sidebar, a chosen
// result and every opening assign the shared page selection; the window follows it.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsSearch.hpp"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QStackedWidget;
class QVBoxLayout;

namespace quendra {

class KeyValueStore;
class Settings;
class SettingsHighlight;
class SettingsSearchField;
class TabSelection;

class SettingsWindow final : public QWidget {
public:
    using PageBuilder = std::function<std::unique_ptr<QWidget>()>;
    using PageTable = std::array<PageBuilder, 10>;  // in `SettingsTab` order
    struct Context {
        Settings& settings;        // names the voice commands in the search index
        KeyValueStore& defaults;   // the folds' open states
        TabSelection& selection;
        SettingsHighlight& highlight;
    };
    static constexpr int kWidth = 820, kHeight = 600, kSidebarWidth = 210;
    static constexpr double kHighlightSeconds = 2.5;

    SettingsWindow(Context context, PageTable pages, QWidget* parent = nullptr);
    ~SettingsWindow() override;

    SettingsTab shownTab() const { return shown_; }
    QWidget* page() const { return page_; }
    // The search: the text as typed, the results shown (none while the query is blank).
    void setQuery(const std::string& query);
    std::string query() const;
    bool showsResults() const;
    const std::vector<SettingsSearchItem>& results() const { return results_; }
    // A chosen result: opens its fold, switches to its page and lights its row.
    void choose(const SettingsSearchItem& item);

    QListWidget* pageList() const { return pageList_; }
    QListWidget* resultList() const { return resultList_; }
    SettingsSearchField* searchField() const { return searchField_; }
    QLabel* noResults() const { return noResults_; }

private:
    QWidget* sidebar();
    void showPage(SettingsTab tab);
    void selectInList(SettingsTab tab);
    void queryChanged(const std::string& query);

    Context context_;
    PageTable pages_;
    std::optional<std::vector<SettingsSearchItem>> index_;  // built at the first search
    std::vector<SettingsSearchItem> results_;
    SettingsTab shown_ = SettingsTab::general;
    QWidget* page_ = nullptr;
    QVBoxLayout* pageArea_ = nullptr;
    SettingsSearchField* searchField_ = nullptr;
    QStackedWidget* sidebarStack_ = nullptr;
    QListWidget* pageList_ = nullptr;
    QListWidget* resultList_ = nullptr;
    QLabel* noResults_ = nullptr;
    bool selecting_ = false;
    foundation::Subscription selectionChanges_;
};

}  // namespace quendra
