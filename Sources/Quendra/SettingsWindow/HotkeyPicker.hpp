#pragma once
// The dictation shortcut picker of the General page and the setup window's start-and-stop page:
// a pop-up menu of seven common shortcuts (and the current one when it is none of them), a
// separator and "Record Shortcut…"; while the recorder records, a "Press a key…" box and
// "Cancel" instead. `HotkeyRecordingLine` is the line under it while recording: a hint, or why
// the last key can't be used. Choosing stores `hotkey` at once; the recording stops when the
// picker leaves the screen or its window loses the keyboard. Qt 6 Widgets, main loop only.
#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

class QComboBox;
class QLabel;
class QPushButton;

namespace quendra {

class Settings;
class ShortcutRecorder;

class HotkeyPicker final : public QWidget {
public:
    struct Item {
        std::string label;
        std::string id;  // the storage text, "record", or empty for the separator
        bool operator==(const Item&) const = default;
    };
    static constexpr const char* recordID = "record";
    static constexpr const char* recordTitle = "Record Shortcut…";
    // The seven common shortcuts, in menu order.
    static const std::vector<HotkeyChoice>& choices();
    // The menu's items for the current shortcut.
    static std::vector<Item> items(const HotkeyChoice& current);

    // Without a recorder the menu has no "Record Shortcut…". `width`, when given, fixes the
    // menu's width; without one it keeps its natural width.
    HotkeyPicker(Settings& settings, ShortcutRecorder* recorder, std::optional<int> width, QWidget* parent = nullptr);

    // The menu's selection written: "record" starts the recorder, a storage text stores its
    // shortcut, anything else changes nothing.
    void choose(const std::string& id);

    QComboBox* menu() const { return menu_; }
    QLabel* recordingBox() const { return recordingBox_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void stopRecording();

    Settings& settings_;
    ShortcutRecorder* recorder_;
    QComboBox* menu_ = nullptr;
    QWidget* recordingRow_ = nullptr;
    QLabel* recordingBox_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::vector<foundation::Subscription> subscriptions_;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
};

class HotkeyRecordingLine final : public QWidget {
public:
    static constexpr const char* hint =
        "Press the key to hold for dictation: a modifier such as Left Alt, or a key like F13. Esc cancels.";
    explicit HotkeyRecordingLine(ShortcutRecorder& recorder, QWidget* parent = nullptr);

    std::string text() const;
    bool showsRefusal() const;

private:
    void refresh();

    ShortcutRecorder& recorder_;
    QLabel* label_ = nullptr;
    bool refusal_ = false;
    foundation::Subscription changes_;
};

}  // namespace quendra
