#pragma once
// The reading style and reading speed rows of the Read Aloud section: a label, a segmented
// picker bound to the setting (written at once) and a caption that follows the choice. Each
// follows its setting, however it changes.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/ReadingStyle.hpp"

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace quendra {

class Caption;
class SegmentedControl;
class Settings;

// The label, the picker and the caption, 6 points apart; redrawn by `refresh`.
class ReadingPickerRow : public QWidget {
public:
    SegmentedControl* picker() const { return picker_; }
    Caption* caption() const { return caption_; }

protected:
    struct Choices {
        const char* label;
        std::vector<std::string> titles;
        std::function<void(int)> choose;         // a segment was clicked
        std::function<int()> selected;           // the setting's segment
        std::function<std::string()> captionText;
    };
    ReadingPickerRow(Choices choices, QWidget* parent);
    void refresh();

    foundation::Subscription watch_;  // the setting the row follows

private:
    Choices choices_;
    SegmentedControl* picker_;
    Caption* caption_;
};

class ReadingStyleRow final : public ReadingPickerRow {
public:
    explicit ReadingStyleRow(Settings& settings, QWidget* parent = nullptr);
    // What the style does, under the picker.
    static std::string styleCaption(ReadingStyle style);
};

class ReadingSpeedRow final : public ReadingPickerRow {
public:
    explicit ReadingSpeedRow(Settings& settings, QWidget* parent = nullptr);
};

}  // namespace quendra
