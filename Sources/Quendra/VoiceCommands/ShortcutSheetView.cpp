/*
 * Builds the searchable list of shortcuts and voice commands and keeps one window of it for the
 * process. Both a search edit and a settings change end in rebuild(), which reads the settings,
 * filters the sections by the query, stores the result in shown_ and replaces the widgets in
 * list_. An edit rebuilds at once, while a settings change goes through rebuildSoon_. The static
 * showWindow() makes the view on first use and records it in slot(), and the destructor clears
 * that record again.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutSheetView.hpp"

#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsView.hpp"
#include "Sources/Quendra/VoiceCommands/PlainLabel.hpp"
#include "Sources/Quendra/VoiceCommands/SavedWindowFrame.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutRowView.hpp"
#include "Sources/Quendra/VoiceCommands/ShortcutSheetMenu.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace quendra {
namespace {

// Returned by reference so that showWindow can fill the pointer and the destructor can clear it.
// It does not own the view: whoever deletes the window relies on the destructor to empty it.
ShortcutSheetView*& slot() {
    static ShortcutSheetView* view = nullptr;
    return view;
}

// Returns a widget without a parent; adding it to list_ gives it one, so the caller must place it.
// A divider follows each row, the last one included.
QWidget* sectionView(const ShortcutSheet::Section& section) {
    auto* view = new QWidget;
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const QString title = QString::fromStdString(std::string(ShortcutSheet::title(section.group)));
    QLabel* heading = plainLabel(title.toUpper().toStdString(), false);
    heading->setObjectName("sectionHeading");
    heading->setStyleSheet("#sectionHeading { font-size: 11px; font-weight: bold; color: palette(placeholder-text); }");
    heading->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(heading);
    for (const auto& row : section.rows) {
        layout->addWidget(new ShortcutRowView(row));
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Sunken);
        layout->addWidget(divider);
    }
    return view;
}

void styleAsLink(QPushButton& button) {
    button.setFlat(true);
    button.setCursor(Qt::PointingHandCursor);
    button.setStyleSheet("QPushButton { color: palette(link); text-align: left; border: none; }");
}

}  // namespace

ShortcutSheetView::ShortcutSheetView(Settings& settings, ShortcutSheet::Availability available,
                                     MenuRowSource menuRow, QWidget* parent)
    : QWidget(parent), settings_(settings), available_(std::move(available)), menuRow_(std::move(menuRow)),
      search_(new QLineEdit), list_(new QVBoxLayout) {
    setMinimumSize(520, 360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    search_->setPlaceholderText("Search, e.g. “paste” or “send”");
    search_->setAccessibleName("Search");
    search_->setClearButtonEnabled(true);
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 14, 16, 8);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    auto* content = new QWidget;
    list_->setParent(nullptr);
    content->setLayout(list_);
    list_->setContentsMargins(16, 4, 16, 16);
    list_->setSpacing(16);
    auto* scroller = new QScrollArea;
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    // A bar that is always there keeps the rows at one width when a search shortens the list.
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller->setWidget(content);
    layout->addWidget(scroller, 1);

    // textChanged also fires for the clear button and for setText, so those rebuild the list just
    // as typing does.
    connect(search_, &QLineEdit::textChanged, this, [this] { rebuild(); });
    // Told before a setting changes: draw once the change is in.
    settingsChanges_ = settings_.subscribeWillChange([this] { rebuildSoon_.request(); }, foundation::Delivery::immediate);
    // Comes last because it needs search_ and list_ in place.
    rebuild();
}

// A view made directly, as the tests do, is not the one in the slot and must leave the recorded
// window alone.
ShortcutSheetView::~ShortcutSheetView() {
    if (slot() == this) slot() = nullptr;
}

void ShortcutSheetView::rebuild() {
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = list_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const std::string query = search_->text().toStdString();
    // An empty menuRow_ cannot be called, so it is tested first and stands for no menu row.
    shown_ = ShortcutSheet::filter(
        ShortcutSheet::sections(settings_, menuRow_ ? menuRow_(settings_) : std::nullopt, available_), query);
    for (const auto& section : shown_) list_->addWidget(sectionView(section));
    if (shown_.empty()) {
        QLabel* nothing = plainLabel("Nothing matches “" + query + "”.", false);
        nothing->setObjectName("noMatch");
        nothing->setStyleSheet("#noMatch { color: palette(placeholder-text); }");
        list_->addWidget(nothing);
    }
    // The link and the stretch live in the same layout as the sections, so each rebuild removes
    // them and must add them again, in this order. The stretch keeps a short result at the top.
    auto* settingsLink = new QPushButton("Change these in Settings › General and Settings › Voice Commands");
    styleAsLink(*settingsLink);
    settingsLink->setObjectName("settingsLink");
    connect(settingsLink, &QPushButton::clicked, [] { SettingsView::open(SettingsTab::general); });
    list_->addWidget(settingsLink, 0, Qt::AlignLeft);
    list_->addStretch();
}

void ShortcutSheetView::showWindow() { showWindow(Settings::shared(), UserDefaultsStore::standard()); }

void ShortcutSheetView::showWindow(Settings& settings, KeyValueStore& defaults) {
    if (!slot()) {
        auto* view = new ShortcutSheetView(settings, ShortcutSheet::isAvailable, ShortcutSheet::sheetMenuRow);
        view->setWindowTitle(kTitle);
        view->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        view->resize(600, 680);
        // The default size is set before the kept frame is attached, and the fit to the screen
        // runs last, on whatever frame those two leave.
        SavedWindowFrame::keep(*view, defaults, kFrameName);
        WindowPlacement::fitOnScreen(*view);
        slot() = view;
    }
    slot()->show();
    // The slot is read again when the timer fires, not captured, so a window deleted within the 50
    // ms is skipped.
    QTimer::singleShot(50, [] {
        if (ShortcutSheetView* view = slot()) {
            view->show();
            view->raise();
            view->activateWindow();
        }
    });
}

ShortcutSheetView* ShortcutSheetView::window() { return slot(); }

// Opens the window over the shared settings, whichever settings the page that embeds the link was
// given.
ShortcutSheetLink::ShortcutSheetLink(QWidget* parent) : QPushButton("See all shortcuts and voice commands", parent) {
    styleAsLink(*this);
    connect(this, &QPushButton::clicked, [] { ShortcutSheetView::showWindow(); });
}

}  // namespace quendra
