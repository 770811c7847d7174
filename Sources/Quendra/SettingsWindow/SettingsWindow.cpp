/*
 * Builds the settings window and keeps its sidebar and page in step with the shared page
 * selection. A click in the list or a chosen result sets the selection, and the subscription made
 * in the constructor then marks the row and swaps the page. Typing goes from the search field to
 * queryChanged(), which fills the result list and flips the sidebar's stack between index 0, the
 * pages, and index 1, the results. Qt parents own the widgets; the members are plain pointers to
 * them.
 */
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"

#include "Platform/Foundation/UserDefaults.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsHighlight.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsSearchField.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <span>

namespace quendra {
namespace {

// List rows carry their page as an int under this role, counted from Qt::UserRole to stay clear of
// the roles Qt uses itself.
constexpr int kTabRole = Qt::UserRole + 1;

// The page's symbol: the desktop theme's icon, else our outline, so every row has one.
std::string_view pageSymbol(SettingsTab tab) {
    switch (tab) {
    case SettingsTab::general: return "gearshape";
    case SettingsTab::microphone: return "mic.fill";
    case SettingsTab::voice: return "waveform";
    case SettingsTab::apps: return "app";
    case SettingsTab::dictionary: return "character.book.closed";
    case SettingsTab::snippets: return "text.alignleft";
    case SettingsTab::speed: return "gauge";
    case SettingsTab::privacy: return "hand.raised.fill";
    case SettingsTab::agents: return "sparkle";
    case SettingsTab::troubleshooting: return "wrench";
    }
    return "app";
}

QIcon pageIcon(SettingsTab tab, const QColor& colour) { return qtdesktop::symbolIcon(pageSymbol(tab), colour); }

// The length is passed along because a string_view need not end in a null character.
QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

// A page not built here yet: its title alone.
std::unique_ptr<QWidget> titleOnlyPage(SettingsTab tab) {
    auto page = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(page.get());
    auto* heading = new QLabel(qtext(title(tab)), page.get());
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() + 4);
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    layout->addStretch();
    return page;
}

// One search result: the label (two lines at most) over its page and fold.
class ResultButton final : public QPushButton {
public:
    // The button has no text of its own: two labels are laid out on top of it, so its size has to
    // come from the layout.
    ResultButton(const SettingsSearchItem& item, QWidget* parent) : QPushButton(parent) {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(6, 4, 6, 4);
        layout->setSpacing(1);
        auto* label = new QLabel(QString::fromStdString(item.label), this);
        label->setWordWrap(true);
        // Room for two lines and two pixels to spare; with a line spacing of 16 that is 34 pixels,
        // and a longer label is cut off.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        // Mouse events pass through the label to the button, so a press on the text counts as a
        // press on the button.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* caption = new Caption(item.caption(), this);
        caption->setTextInteractionFlags(Qt::NoTextInteraction);
        caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(label);
        layout->addWidget(caption);
        setMinimumHeight(layout->sizeHint().height());
    }
    // QPushButton would measure its own text, which is empty here. The row in the result list
    // takes its height from this value.
    QSize sizeHint() const override { return layout()->sizeHint(); }
};

}  // namespace

SettingsWindow::SettingsWindow(Context context, PageTable pages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                          Qt::CustomizeWindowHint),
      context_(context), pages_(std::move(pages)), shown_(context.selection.tab()) {
    setFixedSize(kWidth, kHeight);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebar());
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFrameShadow(QFrame::Sunken);
    layout->addWidget(divider);
    auto* area = new QWidget(this);
    pageArea_ = new QVBoxLayout(area);
    pageArea_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area, 1);
    // The first page is placed directly, before the subscription exists. The sidebar and the page
    // area must be made by now, as these two calls use pageList_ and pageArea_.
    showPage(shown_);
    selectInList(shown_);
    // The subscription is the last member declared, so it is destroyed before the members its
    // callback uses.
    selectionChanges_ = context_.selection.subscribe([this](const SettingsTab& tab) {
        selectInList(tab);
        // Selecting the shown page again notifies too, but the page is then left alone and its
        // widgets keep their state.
        if (tab != shown_ || !page_) showPage(tab);
    });
}

SettingsWindow::~SettingsWindow() = default;

QWidget* SettingsWindow::sidebar() {
    auto* side = new QWidget(this);
    side->setFixedWidth(kSidebarWidth);
    auto* layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* fieldRow = new QVBoxLayout;
    fieldRow->setContentsMargins(10, 10, 10, 6);
    // The callback uses the stack and the lists made further down. Creating the field does not
    // change its text, so the callback does not run before they exist.
    searchField_ = new SettingsSearchField([this](const std::string& query) { queryChanged(query); }, side);
    fieldRow->addWidget(searchField_);
    layout->addLayout(fieldRow);

    sidebarStack_ = new QStackedWidget(side);
    pageList_ = new QListWidget(sidebarStack_);
    pageList_->setFrameShape(QFrame::NoFrame);
    pageList_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto addGroup = [this](std::span<const SettingsTab> tabs) {
        for (SettingsTab tab : tabs) {
            auto* item = new QListWidgetItem(pageIcon(tab, pageList_->palette().color(QPalette::Text)), qtext(title(tab)), pageList_);
            item->setData(kTabRole, static_cast<int>(tab));
        }
    };
    // Passing the list as parent appends each row, so the order of calls is the order shown: rows
    // 0 to 6 are the first group, 7 is the gap and 8 to 10 are the second group.
    addGroup(kSidebarFirstGroup);
    auto* gap = new QListWidgetItem(pageList_);
    gap->setFlags(Qt::NoItemFlags);
    gap->setSizeHint(QSize(0, 10));
    addGroup(kSidebarSecondGroup);
    connect(pageList_, &QListWidget::itemSelectionChanged, this, [this] {
        // selectInList() also changes the list's selection; without this test, marking a row would
        // assign the shared selection again from inside its own notification.
        if (selecting_) return;
        const auto selected = pageList_->selectedItems();
        // Deselecting the row keeps the page.
        if (selected.isEmpty()) return selectInList(context_.selection.tab());
        // The page is not switched here: the change comes back through the subscription, the same
        // way as one made elsewhere.
        context_.selection.set(static_cast<SettingsTab>(selected.front()->data(kTabRole).toInt()));
    });
    // Added first, so the pages get index 0 and the results index 1; showsResults() and
    // queryChanged() rely on those numbers.
    sidebarStack_->addWidget(pageList_);

    auto* resultsPage = new QWidget(sidebarStack_);
    auto* resultsLayout = new QVBoxLayout(resultsPage);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultList_ = new QListWidget(resultsPage);
    resultList_->setFrameShape(QFrame::NoFrame);
    // A result is chosen through the button in its row, not by selecting the row.
    resultList_->setSelectionMode(QAbstractItemView::NoSelection);
    noResults_ = new Caption("No results", resultsPage);
    noResults_->setAlignment(Qt::AlignCenter);
    resultsLayout->addWidget(resultList_);
    resultsLayout->addWidget(noResults_);
    sidebarStack_->addWidget(resultsPage);
    layout->addWidget(sidebarStack_, 1);
    return side;
}

void SettingsWindow::selectInList(SettingsTab tab) {
    selecting_ = true;
    for (int row = 0; row < pageList_->count(); ++row) {
        QListWidgetItem* item = pageList_->item(row);
        // The gap row has no page stored, and its missing data reads as 0, the value of general.
        // Without the flags test it would match general too and, coming after the real row, end up
        // as the current one.
        if (item->flags() != Qt::NoItemFlags && item->data(kTabRole).toInt() == static_cast<int>(tab))
            pageList_->setCurrentItem(item);
    }
    selecting_ = false;
}

void SettingsWindow::showPage(SettingsTab tab) {
    if (page_) {
        pageArea_->removeWidget(page_);
        // Deletion waits for the event loop, because the switch may have been started by a widget
        // on this very page whose handler is still running. Hiding it takes it off the screen at
        // once.
        page_->deleteLater();
        page_->hide();
    }
    shown_ = tab;
    // The table is indexed by the enum's value, so its order has to match the order of
    // SettingsTab.
    const PageBuilder& build = pages_[static_cast<size_t>(tab)];
    std::unique_ptr<QWidget> page = build ? build() : nullptr;
    // Covers a missing builder as well as one that returned null, so page_ is set after each call.
    if (!page) page = titleOnlyPage(tab);
    page_ = page.release();
    // The page was released from its unique_ptr and now belongs to this window. Changing the
    // parent leaves a widget hidden, hence the show() below.
    page_->setParent(this);
    pageArea_->addWidget(page_);
    page_->show();
}

void SettingsWindow::setQuery(const std::string& query) { searchField_->setText(query); }

std::string SettingsWindow::query() const { return searchField_->text(); }

bool SettingsWindow::showsResults() const { return sidebarStack_->currentIndex() == 1; }

void SettingsWindow::queryChanged(const std::string& query) {
    // A query of blanks and tabs counts as no search. One such as "?" is not blank, yet holds no
    // word to find, so it opens the results with the "No results" note.
    if (unicode::trimmed(query, U" \t").empty()) {
        results_.clear();
        sidebarStack_->setCurrentIndex(0);
        return;
    }
    // Built once and kept, so the labels hold the command word in use at the window's first
    // search.
    if (!index_) index_ = SettingsSearchItem::makeIndex(context_.settings);
    results_ = SettingsSearchItem::search(query, *index_);
    resultList_->clear();
    for (const SettingsSearchItem& result : results_) {
        auto* item = new QListWidgetItem(resultList_);
        auto* button = new ResultButton(result, resultList_);
        // The list sizes a row by its item and does not ask the widget placed on it, so the height
        // is copied over.
        item->setSizeHint(button->sizeHint());
        resultList_->setItemWidget(item, button);
        // The result is captured by value, because results_ is replaced at the next change of the
        // query while the button may still exist.
        connect(button, &QPushButton::clicked, this, [this, result] { choose(result); });
    }
    noResults_->setVisible(results_.empty());
    resultList_->setVisible(!results_.empty());
    sidebarStack_->setCurrentIndex(1);
}

void SettingsWindow::choose(const SettingsSearchItem& item) {
    // Stored before the page is selected, so that a page built by that selection can already find
    // its fold open.
    if (item.disclosure)
        context_.defaults.set(foundation::DefaultsValue(true), std::string(foundation::rawValue(*item.disclosure)));
    context_.selection.set(item.tab);
    // Comes last, when the selection has put the right page in place. An entry that stands for a
    // whole page has no row to light.
    if (item.anchored) context_.highlight.flash(item.id, kHighlightSeconds);
}

}  // namespace quendra
