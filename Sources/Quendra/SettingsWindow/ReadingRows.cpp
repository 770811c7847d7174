#include "Sources/Quendra/SettingsWindow/ReadingRows.hpp"

#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace quendra {
namespace {

// A label, the picker at its natural width and the caption, 6 points apart.
QVBoxLayout* pickerColumn(QWidget* row, const char* label, SegmentedControl* picker, Caption* caption) {
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new QLabel(label, row));
    column->addWidget(picker, 0, Qt::AlignLeft);
    column->addWidget(caption);
    return column;
}

}  // namespace

ReadingStyleRow::ReadingStyleRow(Settings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      picker_(new SegmentedControl("Reading",
                                   [this](int index) {
                                       const auto styles = foundation::allCases<ReadingStyle>();
                                       if (index >= 0 && index < static_cast<int>(styles.size()))
                                           settings_.setReadingStyle(styles[index]);
                                   },
                                   this)),
      caption_(new Caption("", this)) {
    std::vector<std::string> titles;
    for (ReadingStyle style : foundation::allCases<ReadingStyle>()) titles.emplace_back(title(style));
    picker_->setSegments(titles);
    picker_->setMaximumWidth(220);
    pickerColumn(this, "Reading", picker_, caption_);
    watch_ = settings_.skipNonSpeech.subscribe([this](const bool&) { refresh(); }, foundation::Delivery::immediate);
    refresh();
}

std::string ReadingStyleRow::styleCaption(ReadingStyle style) {
    if (style == ReadingStyle::optimized)
        return "Skips what nobody says aloud: ids, timestamps, hashes, long codes, message headers and @names.";
    return "Reads everything as written, ids and codes included; a link is said as its site.";
}

void ReadingStyleRow::refresh() {
    const ReadingStyle style = settings_.readingStyle();
    picker_->setSelected(static_cast<int>(style));
    caption_->setTextValue(styleCaption(style));
}

ReadingSpeedRow::ReadingSpeedRow(Settings& settings, QWidget* parent)
    : QWidget(parent),
      settings_(settings),
      picker_(new SegmentedControl("Reading speed",
                                   [this](int index) {
                                       const auto speeds = foundation::allCases<ReadingSpeed>();
                                       if (index >= 0 && index < static_cast<int>(speeds.size()))
                                           settings_.readingSpeed = speeds[index];
                                   },
                                   this)),
      caption_(new Caption("", this)) {
    std::vector<std::string> titles;
    for (ReadingSpeed speed : foundation::allCases<ReadingSpeed>()) titles.emplace_back(title(speed));
    picker_->setSegments(titles);
    pickerColumn(this, "Reading speed", picker_, caption_);
    watch_ = settings_.readingSpeed.subscribe([this](const ReadingSpeed&) { refresh(); }, foundation::Delivery::immediate);
    refresh();
}

void ReadingSpeedRow::refresh() {
    const ReadingSpeed speed = settings_.readingSpeed.get();
    picker_->setSelected(static_cast<int>(speed));
    caption_->setTextValue(quendra::caption(speed));
}

}  // namespace quendra
