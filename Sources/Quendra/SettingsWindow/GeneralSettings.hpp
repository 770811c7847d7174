#pragma once
// The General page: the dictation shortcut (with what the desktop's own shortcut needs of the
// user) and the text cleanup with its model server, the
// advanced dictation options (Shift to press Return, in a remembered fold), the dictation
// window's options with the start and stop sounds, Read Aloud (when the services give the
// reading voice), asking to open at login, the update checks with the installed version, and
// the link to every shortcut. Each control writes its setting at once; rows the search finds
// carry their anchor ids, and the page follows every settings change.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace appkit {
class KeyboardEvents;
}
namespace foundation {
class NotificationCenter;
}

namespace quendra {

class Caption;
class DesktopShortcutStatus;
class HotkeyPicker;
class HotkeyRecordingLine;
class KeyValueStore;
class LocalModelRows;
class ReadAloudSection;
class ReadingVoice;
class SegmentedControl;
class Settings;
class SettingsHighlight;
class ShortcutRecorder;

// The update check the version line tells of and "Check Now" starts.
struct UpdateChecks {
    std::function<void()> checkNow;  // shows the check's window and starts a check
    std::function<std::optional<std::chrono::system_clock::time_point>()> lastChecked;  // none before the first
    // `observer` is told whenever a check changes; the page's line follows while it lives.
    std::function<foundation::Subscription(std::function<void()> observer)> subscribe;
};

// Which rows of the dictation window section can be changed now.
struct DictationWindowRows {
    bool position, micInfo, liveText, wordCount, speed;
    bool operator==(const DictationWindowRows&) const = default;
    static DictationWindowRows enabled(const Settings& settings);
};

class GeneralSettings final : public QWidget {
public:
    struct Services {
        Settings& settings;
        KeyValueStore& defaults;  // the advanced options' open state
        SettingsHighlight& highlight;
        std::function<void()> previewSound;           // plays the chosen style
        std::function<bool()> askAtLoginIsOn;         // the ask-at-login entry exists
        std::function<void(bool)> setAskAtLogin;      // writes or removes it
        std::string version;                          // the installed version ("0" when none)
        std::function<std::unique_ptr<QWidget>()> shortcutSheetLink;  // none: no last section
        // The keys and window news the page's shortcut recorder follows; without both the
        // shortcut can only be picked from the menu.
        appkit::KeyboardEvents* keyboard = nullptr;
        foundation::NotificationCenter* applicationCenter = nullptr;
        // The Read Aloud section's voice and what reads its sample; no voice: no section.
        ReadingVoice* readingVoice = nullptr;
        std::function<void(const std::string&)> speak = {};
        // Asks for a Kokoro voice file for the reading voice; none: no Voice File button.
        std::function<std::optional<std::filesystem::path>()> chooseVoiceFile = {};
        // No checks: the version line only says the version, and "Check Now" brings the window forward.
        UpdateChecks updateChecks = {};
        // Where the desktop's own dictation shortcut stands, told under the picker; none: not told.
        DesktopShortcutStatus* desktopShortcut = nullptr;
    };
    static std::string cleanupCaption(CleanupLevel level);
    // "You have version 1.0.21.", then " Last checked 3 days ago." once a check was answered
    // (`locale` words the time, as ICU names locales).
    static std::string versionText(const std::string& version,
                                   std::optional<std::chrono::system_clock::time_point> lastChecked,
                                   std::chrono::system_clock::time_point now, const std::string& locale);
    static constexpr const char* kShortcutCaption =
        "Hold to dictate and let go to paste. Hands-free: tap once to start, tap again to finish.";

    explicit GeneralSettings(Services services, QWidget* parent = nullptr);
    ~GeneralSettings() override;

    void refresh();
    void showVersion();
    // The row carrying the anchor id, if any.
    QWidget* row(const std::string& anchorID) const;
    QCheckBox* toggle(const std::string& anchorID) const;
    HotkeyPicker* shortcutPicker() const { return shortcutPicker_; }
    HotkeyRecordingLine* recordingLine() const { return recordingLine_; }
    Caption* shortcutNote() const { return shortcutNote_; }
    // The desktop's shortcut: the links to bind until it has a key, then its key and where to
    // change it; hidden where nothing needs saying.
    Caption* desktopShortcutNote() const { return desktopShortcutNote_; }
    // Which global keys another program holds (the keyboard's probe), hidden when none is.
    Caption* takenKeysNote() const { return takenKeysNote_; }
    ShortcutRecorder* shortcutRecorder() const { return recorder_.get(); }
    QComboBox* soundPicker() const { return soundPicker_; }
    QPushButton* previewButton() const { return preview_; }
    QWidget* soundRow() const { return soundRow_; }
    SegmentedControl* cleanupPicker() const { return cleanup_; }
    Caption* cleanupCaptionLabel() const { return cleanupCaption_; }
    LocalModelRows* localModelRows() const { return localModel_; }
    QComboBox* updatePicker() const { return updates_; }
    QLabel* versionLine() const { return version_; }
    ReadAloudSection* readAloudSection() const { return readAloud_; }

private:
    QWidget* anchored(const std::string& anchorID, QWidget* row);
    QCheckBox* addToggle(QVBoxLayout* section, const std::string& anchorID, const char* title, const char* caption,
                         std::function<void(bool)> set);
    QWidget* dictationSection();
    QWidget* advancedSection();
    QWidget* dictationWindowSection();
    QWidget* startupSection();

    Services services_;
    Settings& settings_;
    std::vector<std::pair<std::string, QWidget*>> rows_;
    std::unique_ptr<ShortcutRecorder> recorder_;
    HotkeyPicker* shortcutPicker_ = nullptr;
    HotkeyRecordingLine* recordingLine_ = nullptr;
    Caption* shortcutNote_ = nullptr;
    Caption* desktopShortcutNote_ = nullptr;
    Caption* takenKeysNote_ = nullptr;
    std::optional<HotkeyChoice> takenKeysAskedFor_;  // the choice the note was found for
    SegmentedControl* cleanup_ = nullptr;
    Caption* cleanupCaption_ = nullptr;
    LocalModelRows* localModel_ = nullptr;
    QWidget* soundRow_ = nullptr;
    QComboBox* soundPicker_ = nullptr;
    QPushButton* preview_ = nullptr;
    QComboBox* updates_ = nullptr;
    QLabel* version_ = nullptr;
    ReadAloudSection* readAloud_ = nullptr;
    bool refreshing_ = false;
    RedrawSoon refreshSoon_{this, [this] { refresh(); }};
    foundation::Subscription settingsChanges_;
    foundation::Subscription styleChanges_;
    foundation::Subscription recorderChanges_;
    foundation::Subscription updateCheckChanges_;
    foundation::Subscription desktopShortcutChanges_;
};

}  // namespace quendra
