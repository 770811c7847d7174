/*
 * Builds the sheet that edits one website profile, and the options editor embedded in it. The
 * dialog works on its own copy of the profile: typing in the address goes through `redraw`, which
 * refreshes the note and the confirm button, while a change of the options replaces only that part
 * of the copy. Confirming closes the dialog and then hands the copy to the callback; cancelling
 * just drops it. The options editor holds its own state and reports whole values, so it doesn't
 * depend on the dialog.
 */
#include "Sources/Quendra/VocabularyPages/SiteEditorDialog.hpp"

#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

namespace quendra {

using namespace PaneWidgets;

// The checkboxes and the picker share one copy of the options, kept alive by their handlers, so
// each report carries the latest state of all the fields, not just the one that changed.
QWidget* makeTextOptionsEditor(const TextOptions& options, bool sideBySide, std::function<void(TextOptions)> changed,
                               QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* boxes = new QBoxLayout(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    boxes->setSpacing(sideBySide ? 16 : 6);
    auto current = std::make_shared<TextOptions>(options);
    auto tell = [current, changed = std::move(changed)] { changed(*current); };
    struct Flag { const char* title; bool TextOptions::*member; };
    for (const Flag& flag : {Flag{"All lowercase", &TextOptions::lowercase},
                             Flag{"No full stop at the end", &TextOptions::noFinalPeriod},
                             Flag{"Press Return after pasting", &TextOptions::pressReturn}}) {
        auto* check = new QCheckBox(flag.title, widget);
        // Set before the handler is connected, so showing the stored values doesn't call
        // `changed`.
        check->setChecked((*current).*flag.member);
        QObject::connect(check, &QCheckBox::toggled, widget, [current, tell, member = flag.member](bool on) {
            (*current).*member = on;
            tell();
        });
        boxes->addWidget(check);
    }
    if (sideBySide) boxes->addStretch();
    column->addLayout(boxes);
    auto* picker = new QHBoxLayout;
    picker->addWidget(new QLabel("Text Cleanup", widget));
    auto* cleanup = new QComboBox(widget);
    cleanup->setObjectName("textCleanup");
    cleanup->addItem("Same as General");
    for (auto level : {CleanupLevel::literal, CleanupLevel::light, CleanupLevel::paragraphs, CleanupLevel::smart})
        cleanup->addItem(qs(std::string(title(level))));
    // Index 0 means no level of its own, so a level sits one above its enum value: value 2 is
    // shown at index 3, and picking index 3 stores 2 again. This holds only while the items are
    // added in the order of the enum values.
    cleanup->setCurrentIndex(current->cleanup ? static_cast<int>(*current->cleanup) + 1 : 0);
    // `activated` comes from the user's choice and not from `setCurrentIndex`; picking the current
    // item again also reports.
    QObject::connect(cleanup, &QComboBox::activated, widget, [current, tell](int index) {
        current->cleanup = index <= 0 ? std::nullopt : std::optional<CleanupLevel>(static_cast<CleanupLevel>(index - 1));
        tell();
    });
    picker->addWidget(cleanup);
    picker->addStretch();
    column->addLayout(picker);
    return widget;
}

SiteEditorDialog::SiteEditorDialog(const SiteDraft& draft, std::function<void(SiteProfile)> save, QWidget* parent)
    : QDialog(parent), profile_(draft.profile), save_(std::move(save)) {
    setWindowModality(Qt::WindowModal);
    setFixedWidth(400);
    setWindowTitle(qs(SiteEditor::title(draft.isNew)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    column->addWidget(boldLabel(SiteEditor::title(draft.isNew), 15, this));
    auto* field = new QVBoxLayout;
    field->setSpacing(4);
    field->addWidget(new QLabel("Website", this));
    address_ = new QLineEdit(qs(profile_.domain), this);
    address_->setObjectName("websiteAddress");
    address_->setAccessibleName("Website");
    address_->setPlaceholderText(SiteEditor::placeholder);
    // Must not fire yet: `redraw` uses `note_` and `confirm_`, which are created further down. The
    // initial text was set before this connection.
    connect(address_, &QLineEdit::textChanged, this, [this](const QString& text) {
        profile_.domain = text.toStdString();
        redraw();
    });
    field->addWidget(address_);
    column->addLayout(field);
    note_ = new Caption("", this);
    column->addWidget(note_);
    column->addWidget(makeTextOptionsEditor(profile_, false, [this](TextOptions options) {
        // Assigns only the `TextOptions` part, so the address typed so far stays.
        static_cast<TextOptions&>(profile_) = options;
    }, this));
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->addStretch();
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(cancel);
    confirm_ = new QPushButton(qs(SiteEditor::confirmTitle(draft.isNew)), this);
    confirm_->setDefault(true);
    connect(confirm_, &QPushButton::clicked, this, [this] {
        if (!SiteEditor::canConfirm(profile_.domain)) return;
        // Copied before `accept()`, whose signals may lead to the dialog being destroyed; nothing
        // after that call reads a member.
        auto save = save_;
        auto profile = profile_;
        accept();
        save(std::move(profile));
    });
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    redraw();
}

void SiteEditorDialog::redraw() {
    note_->setText(qs(SiteEditor::note(profile_.domain)));
    confirm_->setEnabled(SiteEditor::canConfirm(profile_.domain));
}

}  // namespace quendra
