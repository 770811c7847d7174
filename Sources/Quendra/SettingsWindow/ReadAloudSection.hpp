#pragma once
// The General page's "Read Aloud" section over its model: the Read Aloud switch with its
// caption, the reading voice with the voice picker (the natural voice or the system voice), its
// status, progress bar and buttons, the reading style and the reading speed. Its four rows are search targets ("general.readAloud",
// "general.readingVoice", "general.skipNonSpeech", "general.readingSpeed"). It redraws on the
// next event-loop turn after any change of the settings or the voice, and looks for the voice
// on disk again each time it comes on screen.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SettingsWindow/ReadAloudSectionModel.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QGroupBox>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace quendra {

class Caption;
class ReadingSpeedRow;
class SegmentedControl;
class ReadingStyleRow;
class SettingsHighlight;

class ReadAloudSection final : public QGroupBox {
public:
    ReadAloudSection(ReadAloudSectionModel model, Settings& settings, SettingsHighlight& highlight,
                     QWidget* parent = nullptr);
    ~ReadAloudSection() override;

    void refresh();
    // The anchored rows with their ids, top to bottom.
    const std::vector<std::pair<std::string, QWidget*>>& rows() const { return rows_; }
    QCheckBox* readAloudSwitch() const { return switch_; }
    Caption* switchCaption() const { return switchCaption_; }
    SegmentedControl* voicePicker() const { return voicePicker_; }
    QLabel* checkmark() const { return checkmark_; }
    QLabel* status() const { return status_; }
    QProgressBar* progressBar() const { return progress_; }
    std::vector<QPushButton*> buttons() const;
    ReadingStyleRow* styleRow() const { return style_; }
    ReadingSpeedRow* speedRow() const { return speed_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* anchored(const std::string& id, QWidget* row, SettingsHighlight& highlight);
    QWidget* switchRow();
    QWidget* voiceRow();

    ReadAloudSectionModel model_;
    std::vector<std::pair<std::string, QWidget*>> rows_;
    QCheckBox* switch_ = nullptr;
    Caption* switchCaption_ = nullptr;
    SegmentedControl* voicePicker_ = nullptr;
    QLabel* checkmark_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QHBoxLayout* buttonLine_ = nullptr;
    std::vector<ReadAloudSectionModel::Button> shownButtons_;
    ReadingStyleRow* style_ = nullptr;
    ReadingSpeedRow* speed_ = nullptr;
    bool refreshing_ = false;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
    std::vector<foundation::Subscription> changes_;
};

}  // namespace quendra
