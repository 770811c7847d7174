/*
 * Shows the dictation history in one window: a searchable list with copy, delete, export and
 * clear, or an explanatory page when there are no items. User actions go to the
 * HistoryWindowModel, and the view catches up in refresh(), which its subscription runs. The
 * functions at the end manage the one shared window: configure() has to come before showWindow(),
 * which builds the window on first use, and reset() drops both the window and the services. Alerts
 * and delayed work go through the panels and the main loop held in the services.
 */
#include "Sources/Quendra/History/HistoryWindow.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace quendra::HistoryWindow {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

// One dictation: its text (at most four lines, selectable) over its time and app, and Copy.
class HistoryRowView final : public QWidget {
public:
    // The row keeps its own copy of the item, which the view later compares with the model's list
    // to decide whether the row is still right. The model is held by reference and must outlive
    // every use of the row.
    HistoryRowView(HistoryWindowModel& model, HistoryItem item, QWidget* parent)
        : QWidget(parent), model_(model), item_(std::move(item)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 4, 12, 4);
        row->setSpacing(10);
        auto* column = new QVBoxLayout;
        column->setSpacing(3);
        auto* text = new QLabel(qt(item_.text), this);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Text beyond four lines is cut off rather than stretching the row: with a line spacing of
        // 17 pixels the label stops at 68.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 4);
        auto* subtitle = new QLabel(
            qt(HistoryWindowModel::subtitle(item_, foundation::TimeZone::current(), foundation::currentFormattingLocale())),
            this);
        QFont small = subtitle->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        subtitle->setFont(small);
        subtitle->setForegroundRole(QPalette::PlaceholderText);
        // A long app name or reason wraps too, so the row never needs sideways scrolling.
        subtitle->setWordWrap(true);
        column->addWidget(text);
        column->addWidget(subtitle);
        row->addLayout(column, 1);
        copy_ = new QPushButton(model_.isCopied(item_.id) ? "Copied" : "Copy", this);
        copy_->setObjectName("copy");
        connect(copy_, &QPushButton::clicked, this, [this] { model_.copyRow(item_.id); });
        row->addWidget(copy_, 0, Qt::AlignTop);
    }

    const HistoryItem& item() const { return item_; }
    // Runs at each refresh of the list, on kept rows too, because the copied mark can move to
    // another row while the items stay the same.
    void refreshCopied() { copy_->setText(model_.isCopied(item_.id) ? "Copied" : "Copy"); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu menu(this);
        menu.addAction("Copy", this, [this] { model_.copyText(item_); });
        menu.addAction(qt(HistoryWindowModel::rawCopyTitle(item_)), this, [this] { model_.copyRaw(item_); });
        menu.addSeparator();
        // The id and the model are captured by themselves, so the deletion reads nothing from the
        // row that is about to go.
        const auto id = item_.id;
        HistoryWindowModel& model = model_;
        // The row goes with the item: the deletion runs once the menu has closed.
        menu.addAction("Delete", this, [&model, id] { model.deleteItem(id); });
        menu.exec(event->globalPos());
    }

private:
    HistoryWindowModel& model_;
    HistoryItem item_;
    QPushButton* copy_;
};

// "Export dictations": which dictations, which format, then Export….
class ExportSheetView final : public QDialog {
public:
    // Builds the controls first and calls refresh() last, since refresh() reads the range box and
    // changes the notice and the Export button. Qt's parent links own the widgets.
    ExportSheetView(HistoryWindowModel::ExportSheet sheet, QWidget* parent)
        : QDialog(parent), sheet_(std::move(sheet)) {
        setWindowTitle("Export dictations");
        setWindowModality(Qt::WindowModal);
        setFixedWidth(380);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        auto* title = new QLabel("Export dictations", this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        layout->addWidget(title);
        range_ = new QComboBox(this);
        range_->setObjectName("range");
        // The enum value travels as the entry's data, and range() casts it back. The titles and
        // their order can therefore change without affecting what is exported.
        for (const auto& choice : sheet_.rangeChoices()) range_->addItem(qt(choice.title), static_cast<int>(choice.range));
        format_ = new QComboBox(this);
        format_->setObjectName("format");
        for (const auto& [format, title] : HistoryWindowModel::formatChoices())
            format_->addItem(qt(title), static_cast<int>(format));
        for (auto [label, box] : {std::pair{"Dictations", range_}, std::pair{"Format", format_}}) {
            auto* line = new QHBoxLayout;
            line->addWidget(new QLabel(label, this));
            line->addWidget(box, 1);
            layout->addLayout(line);
        }
        nothing_ = new QLabel("No dictations to export from these.", this);
        nothing_->setObjectName("nothing");
        layout->addWidget(nothing_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton("Cancel", this);
        export_ = new QPushButton("Export\u2026", this);
        export_->setObjectName("export");
        export_->setDefault(true);
        buttons->addWidget(cancel);
        buttons->addWidget(export_);
        layout->addLayout(buttons);
        // Closing through these two slots decides what exec() returns, and so whether
        // showExportSheet() goes on.
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(export_, &QPushButton::clicked, this, &QDialog::accept);
        // Connected only after the box is filled: adding the first entry already changes the
        // current index, and refresh() would then run before the notice and the button exist. The
        // format box needs no connection, as the format has no say in whether a range is empty.
        connect(range_, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
        refresh();
    }

    HistoryExport::Range range() const { return static_cast<HistoryExport::Range>(range_->currentData().toInt()); }
    HistoryExport::Format format() const { return static_cast<HistoryExport::Format>(format_->currentData().toInt()); }

private:
    // A range without dictations shows the notice and disables Export, so the sheet can only be
    // cancelled or given another range.
    void refresh() {
        const bool empty = sheet_.chosen(range()).empty();
        nothing_->setVisible(empty);
        export_->setEnabled(!empty);
    }

    // The sheet's own copy, used for the titles and the empty check. The export itself receives
    // only the range and format and goes back to the model.
    HistoryWindowModel::ExportSheet sheet_;
    QComboBox* range_;
    QComboBox* format_;
    QLabel* nothing_;
    QPushButton* export_;
};

// The window's content: two stacked pages over one model. Members are destroyed in reverse order,
// so the subscription goes before the model it watches. The child widgets go later still, with the
// QWidget base, so a row must not use the model in its destructor.
class HistoryWindowView final : public QWidget {
public:
    explicit HistoryWindowView(const Services& services) : services_(services), model_(services.model) {
        setWindowTitle("Dictation History");
        setObjectName("history");
        resize(560, 520);
        setMinimumSize(420, 320);
        stack_ = new QStackedLayout(this);
        // The order fixes the page numbers used by refresh(): 0 is the list, 1 the empty page.
        // Both must exist before the first refresh(), which sets texts on their widgets.
        stack_->addWidget(makeListPage());
        stack_->addWidget(makeEmptyPage());
        subscription_ = model_.subscribe([this] { refresh(); });
        // Fills the pages with the current state without waiting for a first change.
        refresh();
    }

    HistoryWindowModel& model() { return model_; }

private:
    // Uses the caption maker from the services when there is one, else a plain wrapped label. The
    // result must be a widget that refresh() may delete when the footer changes.
    QWidget* caption(const std::string& text, QWidget* parent) {
        if (services_.caption) return services_.caption(text, parent);
        auto* label = new QLabel(qt(text), parent);
        label->setWordWrap(true);
        label->setForegroundRole(QPalette::PlaceholderText);
        return label;
    }

    QWidget* makeListPage() {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto* tools = new QHBoxLayout;
        tools->setContentsMargins(12, 12, 12, 12);
        tools->setSpacing(8);
        search_ = new QLineEdit(page);
        search_->setObjectName("search");
        search_->setPlaceholderText("Search dictations");
        search_->addAction(qtdesktop::symbolIcon("magnifyingglass", palette().color(QPalette::PlaceholderText)),
                           QLineEdit::LeadingPosition);
        search_->setFixedHeight(26);
        // Only the query is set here; the rows follow when refresh() next reads the filtered list.
        connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
        exportButton_ = new QPushButton("Export\u2026", page);
        exportButton_->setObjectName("exportButton");
        connect(exportButton_, &QPushButton::clicked, this, [this] { showExportSheet(); });
        auto* clear = new QPushButton("Clear All\u2026", page);
        clear->setObjectName("clearAll");
        connect(clear, &QPushButton::clicked, this, [this] { confirmClearAll(); });
        tools->addWidget(search_, 1);
        tools->addWidget(exportButton_);
        tools->addWidget(clear);
        column->addLayout(tools);

        // Label and button share one widget so that refresh() can hide or show the whole notice at
        // once.
        offNotice_ = new QWidget(page);
        auto* notice = new QHBoxLayout(offNotice_);
        notice->setContentsMargins(12, 0, 12, 8);
        notice->setSpacing(4);
        notice->addWidget(new QLabel("History is off, so new dictations aren't saved.", offNotice_));
        auto* privacy = new QPushButton("Open Privacy Settings\u2026", offNotice_);
        privacy->setFlat(true);
        connect(privacy, &QPushButton::clicked, this, [this] { model_.openPrivacySettings(); });
        notice->addWidget(privacy);
        notice->addStretch(1);
        column->addWidget(offNotice_);

        auto* scroll = new QScrollArea(page);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* holder = new QWidget(scroll);
        auto* holderStack = new QStackedLayout(holder);
        // StackAll lets the rows and the "No matches" label share the same area with neither
        // hiding the other; refresh() alone decides when the label is visible.
        holderStack->setStackingMode(QStackedLayout::StackAll);
        rowsHolder_ = new QWidget(holder);
        rows_ = new QVBoxLayout(rowsHolder_);
        rows_->setContentsMargins(0, 0, 0, 0);
        rows_->setSpacing(0);
        // The stretch stays last, since rows are inserted in front of it, and keeps a short list
        // at the top.
        rows_->addStretch(1);
        noMatches_ = new QLabel("No matches", holder);
        noMatches_->setObjectName("noMatches");
        noMatches_->setAlignment(Qt::AlignCenter);
        noMatches_->setForegroundRole(QPalette::PlaceholderText);
        // The label covers the same area as the rows, so it must not take their mouse events.
        noMatches_->setAttribute(Qt::WA_TransparentForMouseEvents);
        holderStack->addWidget(rowsHolder_);
        holderStack->addWidget(noMatches_);
        scroll->setWidget(holder);
        column->addWidget(scroll, 1);

        // Left empty here; refresh() puts a new caption in whenever the footer text changes.
        footerHolder_ = new QVBoxLayout;
        footerHolder_->setContentsMargins(12, 8, 12, 8);
        column->addLayout(footerHolder_);
        return page;
    }

    // Builds the page without its texts: refresh() fills in the title, explanation and button from
    // the model's empty state. The two equal stretches centre the content vertically.
    QWidget* makeEmptyPage() {
        auto* page = new QWidget(this);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(30, 30, 30, 30);
        column->setSpacing(8);
        column->addStretch(1);
        auto* image = new QLabel(page);
        image->setPixmap(qtdesktop::symbolIcon("clock", palette().color(QPalette::PlaceholderText)).pixmap(30, 30));
        image->setAlignment(Qt::AlignCenter);
        emptyTitle_ = new QLabel(page);
        emptyTitle_->setObjectName("emptyTitle");
        QFont bold = emptyTitle_->font();
        bold.setBold(true);
        emptyTitle_->setFont(bold);
        emptyTitle_->setAlignment(Qt::AlignCenter);
        emptyText_ = new QLabel(page);
        emptyText_->setObjectName("emptyText");
        emptyText_->setWordWrap(true);
        emptyText_->setAlignment(Qt::AlignCenter);
        emptyText_->setMaximumWidth(340);
        emptyText_->setForegroundRole(QPalette::PlaceholderText);
        emptyButton_ = new QPushButton(page);
        emptyButton_->setObjectName("emptyButton");
        // The page does not know what the button does; the model picks the action that fits its
        // empty state.
        connect(emptyButton_, &QPushButton::clicked, this, [this] { model_.runEmptyStateAction(); });
        // The casts give the braced list a single element type, which the loop needs.
        for (QWidget* part : {static_cast<QWidget*>(image), static_cast<QWidget*>(emptyTitle_),
                              static_cast<QWidget*>(emptyText_), static_cast<QWidget*>(emptyButton_)})
            column->addWidget(part, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return page;
    }

    // Brings all widgets in line with the model and can be called at any time after the pages are
    // built. With no items it only fills and shows the empty page; the old rows stay on the hidden
    // list page and are compared again once items return.
    void refresh() {
        if (!model_.hasItems()) {
            const auto empty = model_.emptyState();
            emptyTitle_->setText(qt(empty.title));
            emptyText_->setText(qt(empty.text));
            emptyButton_->setText(qt(empty.button));
            emptyButton_->setVisible(empty.buttonShown);
            stack_->setCurrentIndex(1);
            return;
        }
        stack_->setCurrentIndex(0);
        exportButton_->setEnabled(model_.canExport());
        offNotice_->setVisible(model_.showsHistoryOffNotice());
        const HistoryItems shown = model_.filtered();
        // Rows are kept when the list is unchanged, so a change of the copied mark alone does not
        // discard widgets or a text selection.
        if (!sameRows(shown)) rebuildRows(shown);
        for (auto* row : rowViews_) row->refreshCopied();
        noMatches_->setVisible(shown.empty());
        const std::string footer = model_.footer();
        // The stored text starts empty, so a footer that is empty from the start adds no caption.
        if (footer != footerText_) {
            footerText_ = footer;
            // takeAt() hands over the layout item but not its widget, so both are deleted;
            // otherwise the old caption would remain visible in the window.
            while (auto* old = footerHolder_->takeAt(0)) {
                delete old->widget();
                delete old;
            }
            footerHolder_->addWidget(caption(footer, this));
        }
    }

    // Compares whole items in order, so an edited dictation or a new order counts as a difference,
    // not just another length.
    bool sameRows(const HistoryItems& shown) const {
        if (shown.size() != rowViews_.size()) return false;
        for (size_t i = 0; i < shown.size(); ++i)
            if (!(rowViews_[i]->item() == shown[i])) return false;
        return true;
    }

    // Old rows are deleted later, not here, because this can run from a row's own button or menu.
    // Until then they sit behind the new ones: with A and B shown, a change to C and D gives C, D,
    // A, B and the stretch. Clearing the vector first makes its size the right insert position,
    // starting from 0.
    void rebuildRows(const HistoryItems& shown) {
        for (auto* row : rowViews_) row->deleteLater();
        rowViews_.clear();
        for (const auto& item : shown) {
            auto* row = new HistoryRowView(model_, item, rowsHolder_);
            rows_->insertWidget(static_cast<int>(rowViews_.size()), row);
            rowViews_.push_back(row);
        }
    }

    void confirmClearAll() {
        appkit::Alert alert;
        alert.messageText = "Delete all dictation history?";
        alert.buttons = {"Delete All", "Cancel"};
        alert.cancelButton = 1;
        // The result is the index of the button, so 0 is Delete All; every other result leaves the
        // history alone.
        if (services_.model.panels.runModal(alert) == 0) model_.clearAll();
    }

    // Runs the sheet to its end and copies both choices out of it, because the sheet is gone by
    // the time the posted work runs.
    void showExportSheet() {
        ExportSheetView sheet(model_.exportSheet(), this);
        if (sheet.exec() != QDialog::Accepted) return;
        const auto range = sheet.range();
        const auto format = sheet.format();
        // The sheet has closed; the save panel comes after this event.
        services_.model.mainLoop.post([this, range, format] {
            model_.exportToFile(range, format);
            // The message is copied into the alert before the problem is cleared. Clearing it
            // afterwards keeps one failure from being shown again after a later export.
            if (const auto& problem = model_.exportProblem()) {
                appkit::Alert alert;
                alert.messageText = *problem;
                alert.buttons = {"OK"};
                services_.model.panels.runModal(alert);
                model_.clearExportProblem();
            }
        });
    }

    Services services_;
    HistoryWindowModel model_;
    foundation::Subscription subscription_;
    QStackedLayout* stack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QWidget* offNotice_ = nullptr;
    QWidget* rowsHolder_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* noMatches_ = nullptr;
    QVBoxLayout* footerHolder_ = nullptr;
    // The footer text now on screen, kept to skip rebuilding an unchanged caption.
    std::string footerText_;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QPushButton* emptyButton_ = nullptr;
    // The rows on screen, in the order of the filtered list. The pointers do not own the rows;
    // their parent widget does.
    std::vector<HistoryRowView*> rowViews_;
};

// The window is declared after the services, so it is destroyed first, in the same order as in
// reset().
struct State {
    std::optional<Services> services;
    std::unique_ptr<HistoryWindowView> window;
};

// Created at first use and kept until the program exits; reset() empties it sooner.
State& state() {
    static State shared;
    return shared;
}

}  // namespace

// Replaces earlier services, but a window already built keeps the copy it was made with until
// reset().
void configure(Services services) { state().services.emplace(std::move(services)); }

// Does nothing before configure(). Closing the window only hides it, so a later call shows the
// same one again, with its query and size.
void showWindow() {
    State& s = state();
    if (!s.services) return;
    if (!s.window) {
        s.window = std::make_unique<HistoryWindowView>(*s.services);
        // Comes before fitOnScreen(), so that a frame set here is the one fitted to the screen.
        if (s.services->keepFrame) s.services->keepFrame(*s.window);
        WindowPlacement::fitOnScreen(*s.window);
    }
    s.window->show();
    // The window can be destroyed by reset() within the 0.1 seconds; the QPointer then turns null
    // and the delayed call does nothing.
    QPointer<QWidget> shown(s.window.get());
    s.services->model.mainLoop.postAfter(0.1, [shown] {
        if (!shown) return;
        shown->raise();
        shown->activateWindow();
    });
}

// Null until the first successful showWindow() and again after reset().
QWidget* window() { return state().window.get(); }

// The model lives inside the window, so the pointer must not be kept past reset().
HistoryWindowModel* model() { return state().window ? &state().window->model() : nullptr; }

// Drops the window before the services it was built from. Afterwards showWindow() has no effect
// until configure() is called again.
void reset() {
    state().window.reset();
    state().services.reset();
}

}  // namespace quendra::HistoryWindow
