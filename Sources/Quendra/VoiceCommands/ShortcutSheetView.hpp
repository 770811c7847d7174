#pragma once
// The "Shortcuts and Voice Commands" window: a search field over the sheet's sections, built
// afresh from the settings on every change and every keystroke, and a link to the Settings
// window below them. One window per process, made on first use and only hidden when closed.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QVBoxLayout;

namespace quendra {

class KeyValueStore;
class Settings;

class ShortcutSheetView final : public QWidget {
public:
    // The row of the status menu's keys for the settings (none: no menu section).
    using MenuRowSource = std::function<std::optional<ShortcutSheet::Row>(const Settings&)>;

    ShortcutSheetView(Settings& settings, ShortcutSheet::Availability available, MenuRowSource menuRow,
                      QWidget* parent = nullptr);
    ~ShortcutSheetView() override;

    // Opens the window over the shared settings (making it the first time) and brings it forward.
    static void showWindow();
    // The same over the given settings, keeping the window's frame in `defaults` under
    // `kFrameName`; the window keeps the settings and store it was first made with.
    static void showWindow(Settings& settings, KeyValueStore& defaults);
    // The one window, none before the first `showWindow`.
    static ShortcutSheetView* window();

    static constexpr const char* kTitle = "Shortcuts and Voice Commands";
    static constexpr const char* kFrameName = "QuendraShortcuts";

    QLineEdit* searchField() const { return search_; }
    // The sections on screen now.
    const std::vector<ShortcutSheet::Section>& shown() const { return shown_; }
    void rebuild();

private:

    Settings& settings_;
    ShortcutSheet::Availability available_;
    MenuRowSource menuRow_;
    QLineEdit* search_;
    QVBoxLayout* list_;
    std::vector<ShortcutSheet::Section> shown_;
    RedrawSoon rebuildSoon_{this, [this] { rebuild(); }};
    foundation::Subscription settingsChanges_;
};

// The link other pages embed: "See all shortcuts and voice commands".
class ShortcutSheetLink final : public QPushButton {
public:
    explicit ShortcutSheetLink(QWidget* parent = nullptr);
};

}  // namespace quendra
