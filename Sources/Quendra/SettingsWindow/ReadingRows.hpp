#pragma once
// The reading style and reading speed rows of the Read Aloud section: a label, a segmented
// picker bound to the setting (written at once) and a caption that follows the choice. Each
// follows its setting, however it changes.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/ReadingStyle.hpp"

#include <QWidget>
#include <string>

namespace quendra {

class Caption;
class SegmentedControl;
class Settings;

class ReadingStyleRow final : public QWidget {
public:
    explicit ReadingStyleRow(Settings& settings, QWidget* parent = nullptr);
    // What the style does, under the picker.
    static std::string styleCaption(ReadingStyle style);

    SegmentedControl* picker() const { return picker_; }
    Caption* caption() const { return caption_; }

private:
    void refresh();

    Settings& settings_;
    SegmentedControl* picker_;
    Caption* caption_;
    foundation::Subscription watch_;
};

class ReadingSpeedRow final : public QWidget {
public:
    explicit ReadingSpeedRow(Settings& settings, QWidget* parent = nullptr);

    SegmentedControl* picker() const { return picker_; }
    Caption* caption() const { return caption_; }

private:
    void refresh();

    Settings& settings_;
    SegmentedControl* picker_;
    Caption* caption_;
    foundation::Subscription watch_;
};

}  // namespace quendra
