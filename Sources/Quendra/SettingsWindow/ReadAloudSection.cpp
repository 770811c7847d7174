/*
 * Builds the section's rows once and from then on only copies the model's state into the widgets.
 * User actions go from a widget to the model; the model's change notices come back through a
 * delayed refresh, which is the one place that updates the switch, picker, status, progress bar
 * and buttons. The style and speed rows get the settings directly and are not touched by that
 * refresh.
 */
#include "Sources/Quendra/SettingsWindow/ReadAloudSection.hpp"

#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/ReadingRows.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsAnchor.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quendra {

ReadAloudSection::ReadAloudSection(ReadAloudSectionModel model, Settings& settings, SettingsHighlight& highlight,
                                   QWidget* parent)
    : QGroupBox("Read Aloud", parent), model_(std::move(model)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->addWidget(anchored("general.readAloud", switchRow(), highlight));
    layout->addWidget(anchored("general.readingVoice", voiceRow(), highlight));
    style_ = new ReadingStyleRow(settings);
    layout->addWidget(anchored("general.skipNonSpeech", style_, highlight));
    speed_ = new ReadingSpeedRow(settings);
    layout->addWidget(anchored("general.readingSpeed", speed_, highlight));
    // The settings notify before their value changes, so reading the model inside the callback
    // could show the old value. The request puts the redraw off until the change is done.
    changes_ = model_.subscribeChanges([this] { refreshSoon_.request(); });
    // Runs last because it dereferences the widgets that the row builders create.
    refresh();
}

ReadAloudSection::~ReadAloudSection() = default;

QWidget* ReadAloudSection::anchored(const std::string& id, QWidget* row, SettingsHighlight& highlight) {
    auto* anchor = new SettingsAnchor(id, highlight, row);
    // Rows are recorded in call order, so the constructor's order is also the top-to-bottom order
    // that rows() promises.
    rows_.emplace_back(id, anchor);
    return anchor;
}

QWidget* ReadAloudSection::switchRow() {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QWidget(line);
    auto* column = new QVBoxLayout(label);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(new QLabel("Read Aloud", label));
    switchCaption_ = new Caption("", label);
    column->addWidget(switchCaption_);
    row->addWidget(label, 1);
    switch_ = new QCheckBox(line);
    switch_->setAccessibleName("Read Aloud");
    connect(switch_, &QCheckBox::toggled, this, [this](bool on) {
        // setChecked() in refresh() also emits toggled. Without this check, a redraw that follows
        // the model would call back into it as if the user had clicked.
        if (!refreshing_) model_.setSwitch(on);
    });
    row->addWidget(switch_, 0, Qt::AlignTop);
    return line;
}

QWidget* ReadAloudSection::voiceRow() {
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(new QLabel(ReadAloudSectionModel::kVoiceTitle, block));
    // Index 0 is the natural voice. The segment order below and setSelected() in refresh() rely on
    // the same numbering, so all three change together.
    voicePicker_ = new SegmentedControl(
        ReadAloudSectionModel::kVoiceTitle, [this](int index) { model_.chooseVoice(index == 0); }, block);
    voicePicker_->setSegments({ReadAloudSectionModel::kNaturalVoice, ReadAloudSectionModel::kSystemVoice});
    column->addWidget(voicePicker_, 0, Qt::AlignLeft);
    auto* statusLine = new QHBoxLayout;
    statusLine->setSpacing(4);
    checkmark_ = new QLabel("\u2714", block);
    QFont bold = checkmark_->font();
    bold.setBold(true);
    // Qt reports a point size of -1 for a font sized in pixels, which would give -3 here; the
    // floor keeps the size positive.
    bold.setPointSizeF(std::max(1.0, bold.pointSizeF() - 2));
    checkmark_->setFont(bold);
    checkmark_->setStyleSheet("color: #28a745;");
    checkmark_->setAccessibleName("Installed");
    statusLine->addWidget(checkmark_);
    status_ = new QLabel(block);
    status_->setWordWrap(true);
    statusLine->addWidget(status_, 1);
    column->addLayout(statusLine);
    progress_ = new QProgressBar(block);
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(150);
    column->addWidget(progress_);
    buttonLine_ = new QHBoxLayout;
    buttonLine_->addStretch();
    column->addLayout(buttonLine_);
    return block;
}

std::vector<QPushButton*> ReadAloudSection::buttons() const {
    std::vector<QPushButton*> found;
    // The layout also holds the stretch, whose widget() is null; the cast turns that into null and
    // it is skipped.
    for (int i = 0; i < buttonLine_->count(); ++i)
        if (auto* button = qobject_cast<QPushButton*>(buttonLine_->itemAt(i)->widget())) found.push_back(button);
    return found;
}

void ReadAloudSection::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    model_.appeared();
}

void ReadAloudSection::refresh() {
    refreshing_ = true;
    switch_->setChecked(model_.switchOn());
    switchCaption_->setTextValue(model_.switchCaption());
    voicePicker_->setSelected(model_.naturalVoiceChosen() ? 0 : 1);
    checkmark_->setVisible(model_.checkmark());
    status_->setText(QString::fromStdString(model_.status()));
    const std::optional<double> progress = model_.progress();
    progress_->setVisible(progress.has_value());
    // The bar runs from 0 to 1000, so a fraction of 0.42 is shown as 420. Without progress it is
    // hidden and set back to 0.
    progress_->setValue(static_cast<int>(progress.value_or(0) * 1000));
    // The buttons are made again only when the state asks for others (a click may be under way).
    const std::vector<ReadAloudSectionModel::Button> wanted = model_.buttons();
    if (wanted != shownButtons_) {
        for (QPushButton* button : buttons()) {
            buttonLine_->removeWidget(button);
            button->hide();
            // The button may be the one whose click led here, so it is hidden now and destroyed
            // later by the event loop.
            button->deleteLater();
        }
        // Inserting from position 0 pushes the stretch to the end, which keeps the buttons at the
        // left in the model's order.
        int position = 0;
        for (const auto& [title, action] : wanted) {
            auto* button = new QPushButton(QString::fromStdString(title), this);
            // The action is copied into the handler because the list it comes from ends with this
            // function.
            connect(button, &QPushButton::clicked, this, [this, action = action] { model_.press(action); });
            buttonLine_->insertWidget(position++, button);
        }
        shownButtons_ = wanted;
    }
    refreshing_ = false;
}

}  // namespace quendra
