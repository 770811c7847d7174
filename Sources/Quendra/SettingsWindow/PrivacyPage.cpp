/*
 * Builds the Privacy page and ties its controls to the settings and to the PrivacySettings model.
 * A user's change is written to one of these two; changes in the settings or the history then
 * request a refresh, which copies the whole state back into the widgets. The refreshing_ flag
 * keeps that copying from being taken for user input. Deleting history goes through the model in
 * two steps: it first notes what would be deleted, then the answer to a question box either
 * carries that out or cancels it.
 */
#include "Sources/Quendra/SettingsWindow/PrivacyPage.hpp"

#include "Sources/Quendra/History/History.hpp"
#include "Sources/Quendra/History/HistoryAge.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/PrivacySettings.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {
namespace {

// In the order of the combo box; the first three positions are also combo indexes.
constexpr HistoryKeep kKeeps[] = {HistoryKeep::thousand, HistoryKeep::tenThousand, HistoryKeep::everything,
                                  HistoryKeep::custom};
// The fixed choices take 0 to 2 and the separator counts as item 3, so custom is at 4 although it
// is at 3 in kKeeps.
constexpr int kCustomIndex = 4;  // after the separator

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// The layout is installed here, without a pointer being kept, because boxLayout() fetches it from
// the box later.
QGroupBox* privacySection(const char* header, QWidget* parent) {
    auto* box = new QGroupBox(header, parent);
    new QVBoxLayout(box);
    return box;
}

// The cast is unchecked, so the widget must have been given a QVBoxLayout.
QVBoxLayout* boxLayout(QWidget* widget) { return static_cast<QVBoxLayout*>(widget->layout()); }

// Makes a title with a check box at the right end. Without `row` the line goes straight into the
// layout; with it, the line is only handed back and the caller must place it, as is done for rows
// that get wrapped in an anchor first.
QCheckBox* switchRow(const char* title, QVBoxLayout* layout, QWidget** row = nullptr) {
    auto* line = new QWidget;
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(title, line), 1);
    auto* box = new QCheckBox(line);
    box->setAccessibleName(title);
    h->addWidget(box);
    if (row) *row = line;
    else layout->addWidget(line);
    return box;
}

// The comma-grouped text of the combo's index, or -1 for the separator.
int comboIndex(HistoryKeep keep) {
    // For example, the third choice is found at i = 2 and gives 2, while custom is found at i = 3
    // and gives 4, past the separator.
    for (int i = 0; i < 4; ++i)
        if (kKeeps[i] == keep) return i < 3 ? i : kCustomIndex;
    return 0;
}

}  // namespace

// Sections are added from top to bottom, and refresh() comes last because it writes to widgets
// from all of them.
PrivacyPage::PrivacyPage(Services services, QWidget* parent) : QWidget(parent), services_(std::move(services)) {
    auto* page = new QVBoxLayout(this);

    QGroupBox* permissions = privacySection("Permissions", this);
    // The permission rows are made elsewhere and may be null; adding them to the layout makes them
    // children of the box.
    if (services_.permissionRows) boxLayout(permissions)->addWidget(services_.permissionRows);
    boxLayout(permissions)->addWidget(
        new Caption("Linux has no switch per app for these. Allow\u2026 tries the microphone once, or shows a guide to "
                    "what your desktop needs, beside its sound or accessibility settings.",
                    permissions));
    page->addWidget(anchored("privacy.permissions", permissions));

    page->addWidget(historySection());

    QGroupBox* log = privacySection("Log", this);
    QWidget* logRow = nullptr;
    logText_ = switchRow("Include dictated text in the log (for troubleshooting)", boxLayout(log), &logRow);
    boxLayout(log)->addWidget(anchored("privacy.logText", logRow));
    boxLayout(log)->addWidget(new Caption("Speech recognition and text cleanup run locally on your computer.", log));
    // `toggled` also fires when refresh() calls setChecked, hence the check of refreshing_ here
    // and in the other switches.
    connect(logText_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) services_.settings.logDictatedText = on;
    });
    page->addWidget(log);

    auto* usage = new QGroupBox(this);
    new QVBoxLayout(usage);
    usageCounts_ = switchRow("Send anonymous usage counts", boxLayout(usage));
    boxLayout(usage)->addWidget(new Caption(
        "Update checks tell us the app version, the Linux version and a random install number, so we can count how "
        "many computers use Quendra. Nothing about you or what you dictate. Turned off, update checks still work and only "
        "say the app version.",
        usage));
    connect(usageCounts_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) services_.settings.shareUsageCounts = on;
    });
    page->addWidget(usage);
    page->addStretch();

    // The observers run immediately but only request a refresh, so the widgets aren't rewritten in
    // the middle of the change that set them off.
    subscriptions_.push_back(
        services_.settings.subscribeWillChange([this] { refreshSoon_.request(); }, foundation::Delivery::immediate));
    subscriptions_.push_back(services_.history.subscribe([this] { refreshSoon_.request(); }, foundation::Delivery::immediate));
    refresh();
}

PrivacyPage::~PrivacyPage() {
    if (question_) question_->deleteLater();
}

// The returned wrapper, not the row, is what belongs in the layout.
QWidget* PrivacyPage::anchored(const std::string& anchorID, QWidget* row) {
    return new SettingsAnchor(anchorID, services_.highlight, row);
}

QWidget* PrivacyPage::historySection() {
    QGroupBox* box = privacySection("History", this);
    QVBoxLayout* layout = boxLayout(box);
    QWidget* keepHistoryRow = nullptr;
    keepHistory_ = switchRow("Keep a history of dictations", layout, &keepHistoryRow);
    layout->addWidget(anchored("privacy.history", keepHistoryRow));
    connect(keepHistory_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) services_.settings.keepHistory = on;
    });

    auto* keepRow = new QWidget;
    auto* keepLine = new QHBoxLayout(keepRow);
    keepLine->setContentsMargins(0, 0, 0, 0);
    keepLine->addWidget(new QLabel("Keep the newest", keepRow), 1);
    keep_ = new QComboBox(keepRow);
    keep_->setAccessibleName("Keep the newest");
    for (int i = 0; i < 3; ++i) keep_->addItem(qtext(std::string(label(kKeeps[i]))));
    keep_->insertSeparator(3);
    keep_->addItem(qtext(std::string(label(HistoryKeep::custom))));
    // `activated` fires only for a user's pick, not for setCurrentIndex, so this needs no check of
    // refreshing_. It also fires when the current entry is picked again.
    connect(keep_, &QComboBox::activated, this, [this](int index) { keepChosen(index); });
    keepLine->addWidget(keep_);
    layout->addWidget(anchored("privacy.keep", keepRow));

    customRow_ = new QWidget(box);
    auto* customLine = new QHBoxLayout(customRow_);
    customLine->setContentsMargins(0, 0, 0, 0);
    customLine->addWidget(new QLabel("Number of dictations", customRow_), 1);
    custom_ = new QLineEdit(customRow_);
    custom_->setFixedWidth(90);
    custom_->setAlignment(Qt::AlignRight);
    custom_->setAccessibleName("Number of dictations");
    // `textEdited` stays silent on setText, so only typing reaches the model. The footnote follows
    // each keystroke, but the number isn't committed yet.
    connect(custom_, &QLineEdit::textEdited, this, [this](const QString& text) {
        services_.model.customText = text.toStdString();
        footnote_->setText(qtext(services_.model.sizeFootnote().value_or("")));
    });
    // Return, or the field losing focus, commits the number.
    connect(custom_, &QLineEdit::editingFinished, this, [this] {
        services_.model.commitCustom();
        refresh();
    });
    customLine->addWidget(custom_);
    layout->addWidget(customRow_);

    auto* storageRow = new QWidget;
    auto* storageLine = new QHBoxLayout(storageRow);
    storageLine->setContentsMargins(0, 0, 0, 0);
    storage_ = new QLabel(storageRow);
    storageLine->addWidget(storage_, 1);
    auto* openHistory = new QPushButton("Open History\u2026", storageRow);
    connect(openHistory, &QPushButton::clicked, this, [this] {
        if (services_.openHistory) services_.openHistory();
    });
    storageLine->addWidget(openHistory);
    clear_ = new QPushButton("Clear", storageRow);
    auto* menu = new QMenu(clear_);
    // One entry for each age. The age travels as an int and is cast back in askOlder.
    for (HistoryAge age : foundation::allCases<HistoryAge>()) {
        menu->addAction(qtext("Older than " + std::string(phrase(age)) + "\u2026"), this,
                        [this, age] { askOlder(static_cast<int>(age)); });
    }
    menu->addSeparator();
    menu->addAction("Clear All\u2026", this, [this] {
        // The model is told first; each way out of the box then ends in deleteAll or
        // cancelClearAll.
        services_.model.askClearAll();
        ask("Delete all dictation history?", true, [this] { services_.model.deleteAll(); },
            [this] { services_.model.cancelClearAll(); });
        // ask() doesn't wait for the answer, so the box can still be relabelled here. The Yes
        // button exists because the call passed true for withDelete.
        question_->button(QMessageBox::Yes)->setText("Delete All");
    });
    clear_->setMenu(menu);
    storageLine->addWidget(clear_);
    layout->addWidget(anchored("privacy.clear", storageRow));

    auto* speedRow = new QWidget;
    auto* speedLine = new QHBoxLayout(speedRow);
    speedLine->setContentsMargins(0, 0, 0, 0);
    speedLine->addWidget(new Caption("Speed totals: counts only, never your words. Words, seconds and number of "
                                     "dictations per week, kept on this computer and never sent anywhere. They keep "
                                     "counting with history off. Switch off in Your Speed.",
                                     speedRow),
                         1);
    yourSpeed_ = new QPushButton("Your Speed\u2026", speedRow);
    connect(yourSpeed_, &QPushButton::clicked, this, [this] {
        if (services_.openYourSpeed) services_.openYourSpeed();
    });
    speedLine->addWidget(yourSpeed_, 0, Qt::AlignTop);
    layout->addWidget(anchored("privacy.speedTotals", speedRow));

    footnote_ = new Caption("", box);
    layout->addWidget(footnote_);
    return box;
}

void PrivacyPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs before the refresh, so whatever the model updates on appearing is already drawn.
    services_.model.appeared();
    refresh();
}

// Applies the picked limit, and asks only if the model then holds a pending trim, that is, a
// deletion that needs consent.
void PrivacyPage::keepChosen(int index) {
    // The clamp keeps the array access within the fixed choices: a 3 would become 2, and a -1
    // would become 0.
    const HistoryKeep keep = index == kCustomIndex ? HistoryKeep::custom : kKeeps[std::clamp(index, 0, 2)];
    services_.model.applyKeep(keep, services_.settings.historyCustomLimit.get());
    // Puts the combo and the custom row back in line with the stored setting before any question
    // appears.
    refresh();
    if (services_.model.pendingTrim())
        ask(services_.model.trimPrompt(), true, [this] { services_.model.deletePendingTrim(); },
            [this] { services_.model.cancelTrim(); });
}

void PrivacyPage::askOlder(int age) {
    // This must come first: the next line dereferences the pending request without checking it.
    services_.model.askOlder(static_cast<HistoryAge>(age));
    // With nothing that old, the box only informs: it has an OK button and no way to delete.
    const bool any = services_.model.pendingOlder()->count > 0;
    ask(services_.model.olderPrompt(), any, [this] { services_.model.deletePendingOlder(); },
        [this] { services_.model.cancelOlder(); });
}

// Shows a window-modal question and returns at once; `remove` or `cancel` runs later, when the box
// is finished. There is one question at a time, so a new one discards the old.
void PrivacyPage::ask(const std::string& title, bool withDelete, std::function<void()> remove,
                      std::function<void()> cancel) {
    if (question_) question_->deleteLater();
    question_ = new QMessageBox(QMessageBox::Warning, qtext(title), qtext(title), QMessageBox::NoButton, this);
    question_->setWindowModality(Qt::WindowModal);
    if (withDelete) {
        // The delete button is the destructive one; Cancel (and Escape, and closing) changes nothing.
        QPushButton* destroy = question_->addButton(QMessageBox::Yes);
        destroy->setText("Delete");
        destroy->setProperty("destructive", true);
        question_->addButton(QMessageBox::Cancel);
        // Return therefore picks Cancel, and deleting takes a deliberate click.
        question_->setDefaultButton(QMessageBox::Cancel);
    } else {
        question_->addButton(QMessageBox::Ok);
    }
    // The handler keeps its own pointer, because question_ may point to a newer box by the time
    // this one finishes.
    QMessageBox* box = question_;
    connect(box, &QMessageBox::finished, this, [this, box, remove = std::move(remove), cancel = std::move(cancel)] {
        // In the box with only OK, button(Yes) is null while the clicked button is not, so
        // `cancel` runs there as well.
        if (box->clickedButton() == box->button(QMessageBox::Yes)) remove();
        else cancel();
        // Cleared only if it still means this box; otherwise a newer question would be forgotten.
        if (question_ == box) question_ = nullptr;
        box->deleteLater();
        refresh();
    });
    box->open();
}

// Copies settings and model into the widgets and writes nothing back. It can run at any time once
// the constructor has made the widgets.
void PrivacyPage::refresh() {
    // Set around all the setChecked calls below; without it their signals would write the values
    // back into the settings.
    refreshing_ = true;
    Settings& settings = services_.settings;
    PrivacySettings& model = services_.model;
    keepHistory_->setChecked(settings.keepHistory.get());
    keep_->setCurrentIndex(comboIndex(settings.historyKeep.get()));
    const bool custom = settings.historyKeep.get() == HistoryKeep::custom;
    customRow_->setVisible(custom);
    // While the user types, the model already holds the same text, so the focused field is left
    // alone and its cursor stays put. If the model's text differs, for instance after a commit
    // changed it, the field is rewritten even with focus.
    if (!custom_->hasFocus() || custom_->text().toStdString() != model.customText)
        custom_->setText(qtext(model.customText));
    storage_->setText(qtext(model.storageCaption()));
    clear_->setEnabled(model.canClear());
    const std::optional<std::string> footnote = model.sizeFootnote();
    footnote_->setText(qtext(footnote.value_or("")));
    // Hidden when there is no footnote, so an empty caption takes no room in the layout.
    footnote_->setVisible(footnote.has_value());
    logText_->setChecked(settings.logDictatedText.get());
    usageCounts_->setChecked(settings.shareUsageCounts.get());
    refreshing_ = false;
}

}  // namespace quendra
