/*
 * Builds the settings page on which single apps and websites get their own dictation options. A
 * switcher swaps between two panes, and a click on it replaces the current pane with a new one.
 * Each pane owns a model without widgets: handlers call the model, the model assigns a whole new
 * list to Settings, and the pane's subscription to that list requests a redraw that rebuilds the
 * rows. Handlers therefore don't edit rows themselves. The website pane's model also holds the
 * selection and the editor's draft, and the draft must be opened there before the dialog is shown.
 */
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Qt/DesktopFileIds.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"
#include "Sources/Quendra/SettingsWindow/SiteProfileSummary.hpp"
#include "Sources/Quendra/VocabularyPages/AppsAndWebsitesPane.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"
#include "Sources/Quendra/VocabularyPages/SiteEditorDialog.hpp"
#include "Sources/Quendra/VocabularyPages/VocabularyPages.hpp"

#include <QButtonGroup>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace quendra {

using namespace PaneWidgets;

namespace {

// An app's icon: its desktop file's Icon (a file, else a theme name), else the generic one.
QIcon appIcon(qtdesktop::DesktopFileIds& desktopFiles, const std::string& id, const QColor& ink) {
    // An Icon entry that starts with a slash counts as a file only if it exists; otherwise the
    // same text is still tried as a theme name before the generic icon.
    if (auto name = desktopFiles.iconName(id)) {
        const QString icon = qs(*name);
        if (icon.startsWith('/') && QFile::exists(icon)) return QIcon(icon);
        if (QIcon::hasThemeIcon(icon)) return QIcon::fromTheme(icon);
    }
    // The drawn symbol is the last resort, for a theme without even the generic executable icon,
    // and the only case that uses ink.
    if (QIcon::hasThemeIcon("application-x-executable")) return QIcon::fromTheme("application-x-executable");
    return qtdesktop::symbolIcon("app", ink);
}

// One row per app profile, with its options editor in place. There is no selection here, so each
// row's handlers carry the profile's id.
class AppsPane final : public QWidget {
public:
    AppsPane(Settings& settings, appkit::Workspace& workspace, appkit::Panels& panels, const std::string& own,
             std::vector<std::string> folders, QWidget* parent)
        : QWidget(parent),
          model_(settings, workspace, panels, own, folders),
          desktopFiles_(std::move(folders)),
          redraw_(this, [this] { redraw(); }) {
        setObjectName("appsPane");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addWidget(new Caption(AppsSettings::explanation, this));
        empty_ = secondaryLabel(AppsSettings::emptyText, 13, false, this);
        empty_->setAlignment(Qt::AlignCenter);
        column->addWidget(empty_, 1);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll_ = scroll;
        auto* holder = new QWidget(scroll);
        rows_ = new QVBoxLayout(holder);
        rows_->setAlignment(Qt::AlignTop);
        scroll->setWidget(holder);
        column->addWidget(scroll, 1);
        auto* line = new QHBoxLayout;
        auto* add = new QToolButton(this);
        add->setObjectName("addApp");
        add->setText("Add App");
        add->setPopupMode(QToolButton::InstantPopup);
        menu_ = new QMenu(add);
        // Filled on every opening, since both the running apps and the profiles that exclude some
        // of them can change while the pane is up.
        connect(menu_, &QMenu::aboutToShow, this, [this] { fillMenu(); });
        add->setMenu(menu_);
        line->addWidget(add);
        line->addStretch();
        column->addLayout(line);
        // The change often starts in a row's own button or editor, so the listener goes through
        // redraw_ instead of calling redraw(), which discards those very widgets.
        change_ = settings.appProfiles.subscribe([this](const auto&) { redraw_.request(); }, foundation::Delivery::immediate);
        redraw();
    }

    void fillMenu() {
        menu_->clear();
        // The lambda copies the candidate because the list returned by candidates() is gone once
        // this loop ends, long before an action is triggered.
        for (const auto& candidate : model_.candidates())
            menu_->addAction(qs(candidate.title()), this, [this, candidate] { model_.addCandidate(candidate); });
        menu_->addSeparator();
        menu_->addAction(AppsSettings::chooseTitle, this, [this] { model_.chooseApp(); });
    }
    QMenu* menu() const { return menu_; }

private:
    QWidget* row(const AppProfile& profile, QWidget* parent) {
        auto* widget = new QWidget(parent);
        widget->setObjectName("appRow");
        auto* column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 6, 0, 6);
        column->setSpacing(6);
        auto* top = new QHBoxLayout;
        auto* icon = new QLabel(widget);
        icon->setPixmap(appIcon(desktopFiles_, profile.bundleID, textColour(*icon, 0.8)).pixmap(20, 20));
        top->addWidget(icon);
        top->addWidget(boldLabel(profile.name, 13, widget));
        top->addStretch();
        auto* remove = new QPushButton("Remove", widget);
        remove->setFlat(true);
        remove->setStyleSheet("color: #d70015;");
        // Copied because profile refers into the settings list, which remove() and setOptions()
        // replace; the handlers outlive that reference.
        const auto id = profile.id;
        connect(remove, &QPushButton::clicked, this, [this, id] { model_.remove(id); });
        top->addWidget(remove);
        column->addLayout(top);
        // The callback delivers a complete TextOptions, and setOptions() overwrites all of the
        // profile's options with it, not just the one that changed.
        column->addWidget(makeTextOptionsEditor(profile, true, [this, id](TextOptions options) {
            model_.setOptions(id, options);
        }, widget));
        return widget;
    }

    void redraw() {
        // takeAt() hands over the layout item but not its widget, so both need disposal. The
        // widget goes through deleteLater() because one of its own signals may still be running.
        while (QLayoutItem* item = rows_->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        for (const auto& profile : model_.profiles()) rows_->addWidget(row(profile, rows_->parentWidget()));
        // The empty text and the scroll area have the same stretch and exactly one is visible, so
        // whichever shows fills the middle of the pane.
        empty_->setVisible(model_.profiles().empty());
        scroll_->setVisible(!model_.profiles().empty());
    }

    // Must stay declared before desktopFiles_: members are initialised in this order, and model_
    // copies the folders that desktopFiles_ then moves from.
    AppsSettings model_;
    qtdesktop::DesktopFileIds desktopFiles_;
    RedrawSoon redraw_;
    QLabel* empty_;
    QScrollArea* scroll_;
    QVBoxLayout* rows_;
    QMenu* menu_;
    // Declared last, so it is destroyed first, while redraw_, which its listener uses, still
    // exists.
    foundation::Subscription change_;
};

// A selectable list of sites with a toolbar below. Unlike the app rows, a site is edited in a
// separate dialog, on a draft held by the model.
class WebsitesPane final : public QWidget {
public:
    WebsitesPane(Settings& settings, QWidget* parent)
        : QWidget(parent), model_(settings), redraw_(this, [this] { redraw(); }) {
        setObjectName("websitesPane");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(12);
        column->addWidget(new Caption(WebsitesSettings::explanation, this));
        auto* frame = new QFrame(this);
        // The name is what the style sheet selects on. A plain QFrame rule would also put the
        // border on the nested labels, dividers and list, which are QFrames too.
        frame->setObjectName("sitesBox");
        frame->setStyleSheet("QFrame#sitesBox { border: 1px solid " + css(textColour(*frame, 0.8 * 0.3)) +
                             "; border-radius: 6px; }");
        auto* inside = new QVBoxLayout(frame);
        inside->setContentsMargins(0, 0, 0, 0);
        inside->setSpacing(0);
        list_ = new QListWidget(frame);
        list_->setObjectName("siteList");
        list_->setFrameShape(QFrame::NoFrame);
        list_->setContextMenuPolicy(Qt::CustomContextMenu);
        empty_ = secondaryLabel(WebsitesSettings::emptyText, 13, false, list_);
        empty_->setAlignment(Qt::AlignCenter);
        // Copies the user's selection into the model, which the toolbar and redraw() read.
        // Clearing the selection stores nullopt and disables Remove and Edit.
        connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
            auto items = list_->selectedItems();
            model_.select(items.isEmpty() ? std::nullopt : idOf(items.front()));
            drawToolbar();
        });
        connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
            if (auto id = idOf(item)) openEditor(*id);
        });
        connect(list_, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            auto* item = list_->itemAt(at);
            // A right-click below the last row falls back to the selected site; with nothing
            // selected either, no menu appears.
            auto id = item ? idOf(item) : model_.selected();
            if (!id) return;
            QMenu menu;
            menu.addAction("Edit\u2026", this, [this, id] { openEditor(*id); });
            menu.addAction("Remove", this, [this, id] { model_.remove({*id}); });
            // The point arrives in viewport coordinates, so the viewport maps it. exec() runs
            // until the menu closes, which lets the menu live on the stack.
            menu.exec(list_->viewport()->mapToGlobal(at));
        });
        inside->addWidget(list_, 1);
        auto* divider = new QFrame(frame);
        divider->setFrameShape(QFrame::HLine);
        inside->addWidget(divider);
        auto* toolbar = new QHBoxLayout;
        toolbar->setContentsMargins(0, 2, 0, 2);
        toolbar->setSpacing(0);
        auto* add = symbolButton("plus", "Add Website", [this] {
            // openNew() has to come first, because showEditor() displays whatever draft the model
            // holds and returns when there is none.
            model_.openNew();
            showEditor();
        }, frame);
        add->setObjectName("addWebsite");
        add->setFixedSize(26, 22);
        toolbar->addWidget(add);
        auto* bar = new QFrame(frame);
        bar->setFrameShape(QFrame::VLine);
        bar->setFixedHeight(16);
        toolbar->addWidget(bar);
        remove_ = symbolButton("minus", "Remove Website", [this] {
            if (auto id = model_.selected()) model_.remove({*id});
        }, frame);
        remove_->setObjectName("removeWebsite");
        remove_->setFixedSize(26, 22);
        toolbar->addWidget(remove_);
        toolbar->addStretch();
        edit_ = new QPushButton("Edit\u2026", frame);
        edit_->setFlat(true);
        edit_->setObjectName("editWebsite");
        connect(edit_, &QPushButton::clicked, this, [this] {
            if (auto id = model_.selected()) openEditor(*id);
        });
        toolbar->addWidget(edit_);
        toolbar->addSpacing(6);
        inside->addLayout(toolbar);
        column->addWidget(frame, 1);
        column->addWidget(new Caption(WebsitesSettings::footnote, this));
        // save() and remove() update the model's selection only after assigning siteProfiles.
        // Drawing directly from this listener could still mark the old selection, so it requests a
        // redraw.
        change_ = settings.siteProfiles.subscribe([this](const auto&) { redraw_.request(); }, foundation::Delivery::immediate);
        redraw();
    }

    WebsitesSettings& model() { return model_; }
    SiteEditorDialog* editor() const { return editor_; }

private:
    // Reads back the UUID text that redraw() stored under UserRole; text that doesn't parse gives
    // nullopt.
    static std::optional<foundation::UUID> idOf(const QListWidgetItem* item) {
        return foundation::UUID::fromString(item->data(Qt::UserRole).toString().toStdString());
    }

    void openEditor(const foundation::UUID& id) {
        model_.openEditor(id);
        showEditor();
    }

    // Shows the model's current draft. After openEditor() with an id that is no longer listed
    // there may be no draft, and then nothing opens.
    void showEditor() {
        if (!model_.editing()) return;
        // A QPointer turns null when its dialog is deleted, so this reaches only an earlier dialog
        // that still exists.
        if (editor_) editor_->deleteLater();
        editor_ = new SiteEditorDialog(*model_.editing(), [this](SiteProfile profile) { model_.save(std::move(profile)); },
                                       this);
        editor_->setObjectName("siteEditor");
        // finished is emitted on accepting and on cancelling alike, so the draft is dropped either
        // way; storing it is left to the save callback.
        connect(editor_, &QDialog::finished, this, [this] { model_.closeEditor(); });
        // open() returns at once, so the outcome arrives through the callback and finished, not as
        // a return value.
        editor_->open();
    }

    void drawToolbar() {
        remove_->setEnabled(model_.selected().has_value());
        edit_->setEnabled(model_.selected().has_value());
    }

    void redraw() {
        // clear() and setSelected() would otherwise emit itemSelectionChanged, whose handler would
        // wipe the model's selection before the loop can restore it. The handler's toolbar update
        // is blocked too, hence the drawToolbar() call at the end.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const auto& site : model_.profiles()) {
            auto* item = new QListWidgetItem(list_);
            item->setData(Qt::UserRole, qs(site.id.uuidString()));
            auto* row = new QWidget(list_);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 2, 4, 2);
            line->setSpacing(10);
            auto* badge = boldLabel(WebsitesSettings::badge(site), 11, row);
            badge->setFixedSize(22, 22);
            badge->setAlignment(Qt::AlignCenter);
            badge->setStyleSheet("background: " + css(textColour(*badge, 0.8 * 0.25)) + "; border-radius: 5px;");
            line->addWidget(badge);
            line->addWidget(new QLabel(qs(WebsitesSettings::shownDomain(site)), row));
            line->addStretch();
            line->addWidget(secondaryLabel(siteProfileSummary(site), 12, false, row));
            // The view doesn't size an item from its widget, so the row's height has to be passed
            // on by hand.
            item->setSizeHint(row->sizeHint());
            list_->setItemWidget(item, row);
            // False for every row when nothing is selected, since an empty optional never equals
            // an id.
            item->setSelected(model_.selected() == site.id);
        }
        empty_->setVisible(model_.profiles().empty());
        empty_->setGeometry(list_->rect());
        drawToolbar();
    }

    WebsitesSettings model_;
    RedrawSoon redraw_;
    QListWidget* list_;
    QLabel* empty_;
    QToolButton* remove_;
    QPushButton* edit_;
    QPointer<SiteEditorDialog> editor_;
    foundation::Subscription change_;
};

// Holds the switcher and a stack with one pane, plus what is needed to build either pane again.
class AppsAndWebsitesPage final : public QWidget {
public:
    AppsAndWebsitesPage(Settings& settings, appkit::Workspace& workspace, appkit::Panels& panels,
                        const std::string& own, std::vector<std::string> folders, QWidget* parent)
        : QWidget(parent), settings_(settings), folders_(std::move(folders)) {
        setObjectName("appsAndWebsitesPage");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* switcher = new QHBoxLayout;
        switcher->setContentsMargins(20, 16, 20, 0);
        switcher->setSpacing(0);
        auto* group = new QButtonGroup(this);
        for (const char* title : {"Apps", "Websites"}) {
            auto* segment = new QPushButton(title, this);
            segment->setObjectName(title);
            segment->setCheckable(true);
            // The id is the number of buttons already in the group, so Apps gets 0 and Websites 1,
            // which the click handler tests for.
            group->addButton(segment, group->buttons().size());
            switcher->addWidget(segment);
        }
        // setChecked() doesn't emit idClicked, so the first pane is built explicitly below.
        group->button(0)->setChecked(true);
        switcher->addStretch();
        column->addLayout(switcher);
        stack_ = new QStackedWidget(this);
        stack_->addWidget(new AppsPane(settings, workspace, panels, own, folders_, stack_));
        column->addWidget(stack_, 1);
        // Each switch builds the chosen half afresh.
        connect(group, &QButtonGroup::idClicked, this, [this, &workspace, &panels, own](int kind) {
            // The stack holds a single pane at rest. The new one is inserted at 0, pushing the old
            // one to 1, and made current before the old one leaves, so the stack is never empty.
            QWidget* old = stack_->widget(0);
            // The cast gives both branches a common type, as the two pane pointers don't convert
            // to each other. A new pane starts with a new model, so a website selection doesn't
            // survive a switch.
            QWidget* fresh = kind == 1 ? static_cast<QWidget*>(new WebsitesPane(settings_, stack_))
                                       : new AppsPane(settings_, workspace, panels, own, folders_, stack_);
            stack_->insertWidget(0, fresh);
            stack_->setCurrentIndex(0);
            // removeWidget() only takes the pane out of the stack; it must still be deleted.
            stack_->removeWidget(old);
            old->deleteLater();
        });
    }

private:
    Settings& settings_;
    QStackedWidget* stack_;
    std::vector<std::string> folders_;
};

}  // namespace

// Settings, workspace and panels are kept by reference and must outlive the page, while the
// identifier and folders are copied or moved in. With a parent given, release or destroy the
// returned pointer before the parent goes, because Qt deletes children itself.
std::unique_ptr<QWidget> makeAppsAndWebsitesPage(Settings& settings, appkit::Workspace& workspace,
                                                 appkit::Panels& panels, const std::string& ownIdentifier,
                                                 std::vector<std::string> applicationFolders, QWidget* parent) {
    return std::make_unique<AppsAndWebsitesPage>(settings, workspace, panels, ownIdentifier,
                                                 std::move(applicationFolders), parent);
}

}  // namespace quendra
