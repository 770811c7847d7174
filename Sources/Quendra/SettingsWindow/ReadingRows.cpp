/*
 * Ties a labelled picker to a setting in both directions. A click gives a segment's position,
 * which is turned back into an enum case and written to the setting; the setting's observer then
 * calls refresh, which reads the setting again and moves the picker and the caption. The base
 * class works only through the closures it is handed, and the two derived rows supply them. Those
 * closures hold the Settings by reference, so it has to outlive the rows.
 */
#include "Sources/Quendra/SettingsWindow/ReadingRows.hpp"

#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/SettingsWindow/Caption.hpp"
#include "Sources/Quendra/SettingsWindow/SegmentedControl.hpp"

#include <QLabel>
#include <QVBoxLayout>
#include <optional>

namespace quendra {
namespace {

// The cases' titles, and the case at a segment's position (none outside them).
template <class Choice>
std::vector<std::string> titlesOf() {
    std::vector<std::string> titles;
    for (Choice choice : foundation::allCases<Choice>()) titles.emplace_back(title(choice));
    return titles;
}

template <class Choice>
std::optional<Choice> choiceAt(int index) {
    const auto cases = foundation::allCases<Choice>();
    // With four speeds, 0 to 3 give a case, while -1 and 4 give none and the caller then writes
    // nothing.
    if (index < 0 || index >= static_cast<int>(cases.size())) return std::nullopt;
    return cases[index];
}

}  // namespace

// The choices are declared before the picker in the class, so they are filled by the time the
// picker reads its label and callback from them.
ReadingPickerRow::ReadingPickerRow(Choices choices, QWidget* parent)
    : QWidget(parent),
      choices_(std::move(choices)),
      picker_(new SegmentedControl(choices_.label, choices_.choose, this)),
      caption_(new Caption("", this)) {
    picker_->setSegments(choices_.titles);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new QLabel(choices_.label, this));
    column->addWidget(picker_, 0, Qt::AlignLeft);
    column->addWidget(caption_);
}

void ReadingPickerRow::refresh() {
    // Setting the selection in code does not call choose, so a refresh caused by a write cannot
    // start another write.
    picker_->setSelected(choices_.selected());
    caption_->setTextValue(choices_.captionText());
}

// A segment's position is the enum's integer value, so the enumerators must be numbered from 0 in
// the order allCases gives them.
ReadingStyleRow::ReadingStyleRow(Settings& settings, QWidget* parent)
    : ReadingPickerRow({"Reading", titlesOf<ReadingStyle>(),
                        [&settings](int index) {
                            if (auto style = choiceAt<ReadingStyle>(index)) settings.setReadingStyle(*style);
                        },
                        [&settings] { return static_cast<int>(settings.readingStyle()); },
                        [&settings] { return styleCaption(settings.readingStyle()); }},
                       parent) {
    picker()->setMaximumWidth(220);
    // Watches the flag behind the style, so a change made through setReadingStyle reaches the row
    // too.
    watch_ = settings.skipNonSpeech.subscribe([this](const bool&) { refresh(); }, foundation::Delivery::immediate);
    // The base leaves the picker unselected and the caption empty, so the first drawing is made
    // here.
    refresh();
}

std::string ReadingStyleRow::styleCaption(ReadingStyle style) {
    if (style == ReadingStyle::optimized)
        return "Skips what nobody says aloud: ids, timestamps, hashes, long codes, message headers and @names.";
    return "Reads everything as written, ids and codes included; a link is said as its site.";
}

// The caption function is called with its namespace because the row's own caption() would hide it.
ReadingSpeedRow::ReadingSpeedRow(Settings& settings, QWidget* parent)
    : ReadingPickerRow({"Reading speed", titlesOf<ReadingSpeed>(),
                        [&settings](int index) {
                            if (auto speed = choiceAt<ReadingSpeed>(index)) settings.readingSpeed = *speed;
                        },
                        [&settings] { return static_cast<int>(settings.readingSpeed.get()); },
                        [&settings] { return quendra::caption(settings.readingSpeed.get()); }},
                       parent) {
    watch_ = settings.readingSpeed.subscribe([this](const ReadingSpeed&) { refresh(); },
                                             foundation::Delivery::immediate);
    refresh();
}

}  // namespace quendra
