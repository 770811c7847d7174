/*
 * Keeps one row with two faces, the shortcut menu and the recording box with Cancel, and shows the
 * one that matches the recorder's state. A pick goes through choose(), which stores a shortcut or
 * starts the recorder and leaves the menu's contents alone. Changes of the setting and of the
 * recorder come back through subscriptions that ask refreshSoon_ for a redraw, and refresh()
 * rebuilds the menu from the stored setting. The recording line is a separate widget that follows
 * the same recorder on its own.
 */
#include "Sources/Quendra/SettingsWindow/HotkeyPicker.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "Sources/Quendra/Hotkey/ShortcutRecorder.hpp"
#include "Sources/Quendra/CardWidgets/OnboardingColors.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

QString qt(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The list is built once and returned by reference, so the iterators items() takes from separate
// calls belong to one vector and can be compared.
const std::vector<HotkeyChoice>& HotkeyPicker::choices() {
    // No Fn: a Linux keyboard's Fn key is read by its own firmware and sends the desktop nothing
    // (a stored Fn still shows, as a shortcut that is none of these).
    static const std::vector<HotkeyChoice> list{HotkeyChoice::modifier(61), HotkeyChoice::modifier(58),
                                                HotkeyChoice::modifier(54), HotkeyChoice::modifier(62),
                                                HotkeyChoice::mouse(2),     HotkeyChoice::mouse(3),
                                                HotkeyChoice::mouse(4)};
    return list;
}

std::vector<HotkeyPicker::Item> HotkeyPicker::items(const HotkeyChoice& current) {
    std::vector<Item> items;
    for (const HotkeyChoice& choice : choices()) items.push_back({choice.displayName(), choice.storageValue()});
    // A shortcut outside the list gets index 7, after the seven at 0 to 6, which moves the
    // separator to 8 and the record entry to 9. Without it refresh() would find no entry to
    // select.
    if (std::find(choices().begin(), choices().end(), current) == choices().end())
        items.push_back({current.displayName(), current.storageValue()});
    items.push_back({"", ""});
    items.push_back({recordTitle, recordID});
    return items;
}

HotkeyPicker::HotkeyPicker(Settings& settings, ShortcutRecorder* recorder, std::optional<int> width, QWidget* parent)
    : QWidget(parent), settings_(settings), recorder_(recorder) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    menu_ = new QComboBox(this);
    menu_->setObjectName("hotkeyMenu");
    menu_->setAccessibleName("Dictation Shortcut");
    if (width) menu_->setFixedWidth(*width);
    else menu_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addWidget(menu_);
    // Qt sends activated only when the user picks an entry, so the selection made in refresh()
    // never comes back as a choice.
    connect(menu_, &QComboBox::activated, this,
            [this](int index) { choose(menu_->itemData(index).toString().toStdString()); });

    recordingRow_ = new QWidget(this);
    auto* recording = new QHBoxLayout(recordingRow_);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(8);
    recordingBox_ = new QLabel("Press a key…", recordingRow_);
    recordingBox_->setObjectName("recordingBox");
    recordingBox_->setAccessibleName("Recording a shortcut: press a key");
    // A width of 300 leaves the box at least 222; a width under 78 is held at 0 instead of going
    // negative.
    recordingBox_->setMinimumSize(width ? std::max(0, *width - 78) : 150, 22);
    recordingBox_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QPalette colours = palette();
    recordingBox_->setStyleSheet(
        "QLabel#recordingBox { padding: 0 8px; border-radius: 6px; border: 2px solid " +
        OnboardingColors::styleColor(colours.color(QPalette::Highlight)) +
        "; background: " + OnboardingColors::styleColor(colours.color(QPalette::Base)) +
        "; color: " + OnboardingColors::styleColor(OnboardingColors::secondaryLabel(*this)) + "; }");
    recording->addWidget(recordingBox_);
    cancel_ = new QPushButton("Cancel", recordingRow_);
    recording->addWidget(cancel_);
    connect(cancel_, &QPushButton::clicked, this, [this] { stopRecording(); });
    row->addWidget(recordingRow_);
    row->addStretch();

    subscriptions_.push_back(
        settings_.hotkey.subscribe([this](auto&&) { refreshSoon_.request(); }, foundation::Delivery::immediate));
    if (recorder_) subscriptions_.push_back(recorder_->subscribeChanges([this] { refreshSoon_.request(); }));
    refresh();
}

void HotkeyPicker::refresh() {
    const bool recording = recorder_ && recorder_->recording();
    menu_->setVisible(!recording);
    recordingRow_->setVisible(recording);
    const HotkeyChoice& current = settings_.hotkey.get();
    menu_->blockSignals(true);
    menu_->clear();
    for (const Item& item : items(current)) {
        // An empty id marks the separator. Without a recorder only the record entry is dropped;
        // the separator stays.
        if (item.id.empty()) menu_->insertSeparator(menu_->count());
        else if (item.id != recordID || recorder_) menu_->addItem(qt(item.label), qt(item.id));
    }
    menu_->setCurrentIndex(menu_->findData(qt(current.storageValue())));
    menu_->blockSignals(false);
}

// The record id is tested first, so it is never parsed as a shortcut. Text that gives no shortcut
// stores nothing but still asks for the redraw, which puts the menu back on the stored one.
void HotkeyPicker::choose(const std::string& id) {
    if (id == recordID) {
        if (recorder_) recorder_->start();
    } else if (auto choice = HotkeyChoice::fromStorageValue(id)) {
        settings_.hotkey = *choice;
    }
    refreshSoon_.request();  // the menu shows the stored shortcut, never "Record Shortcut…"
}

void HotkeyPicker::stopRecording() {
    if (recorder_ && recorder_->recording()) recorder_->stop();
}

void HotkeyPicker::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A page redrawn around the picker hides it only for a moment; one that stays hidden (its
    // page switched, its window closed) ends the recording.
    QTimer::singleShot(0, this, [this] {
        // isVisible() is also false when only an ancestor is hidden, which covers a switched page.
        if (!isVisible()) stopRecording();
    });
}

void HotkeyPicker::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Qt sends ActivationChange on gaining the active state as well as on losing it; only the loss
    // may stop a recording.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) stopRecording();
}

HotkeyRecordingLine::HotkeyRecordingLine(ShortcutRecorder& recorder, QWidget* parent)
    : QWidget(parent), recorder_(recorder) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    row->addWidget(label_);
    changes_ = recorder_.subscribeChanges([this] { refresh(); });
    refresh();
}

void HotkeyRecordingLine::refresh() {
    const std::optional<std::string>& refusal = recorder_.refusal();
    refusal_ = refusal && !refusal->empty();
    QFont font = label_->font();
    // The size comes from this widget's font, not the label's own, so repeated refreshes don't
    // shrink the text: 11 gives 9 each time, not 9, 7, 5.
    font.setPointSizeF(QWidget::font().pointSizeF() - 2);
    font.setWeight(refusal_ ? QFont::DemiBold : QFont::Normal);
    label_->setFont(font);
    const QColor colour = refusal_ ? OnboardingColors::warnColor(*this) : OnboardingColors::secondaryLabel(*this);
    label_->setStyleSheet("color: " + OnboardingColors::styleColor(colour) + ";");
    label_->setText(refusal_ ? "\u26A0 " + qt(*refusal) : qt(hint));
}

std::string HotkeyRecordingLine::text() const {
    return refusal_ ? *recorder_.refusal() : std::string(hint);
}

bool HotkeyRecordingLine::showsRefusal() const { return refusal_; }

}  // namespace quendra
