/*
 * Opens the single settings window on demand and ties it to the page selection. open() sets the
 * selection, makes the window if there is none yet, and schedules bringForward() on the main loop;
 * page changes flow through pageChanged() into the title and the stored key. A static pointer to
 * the controller made last lets isSettingsWindowKey() answer callers that hold no controller.
 */
#include "Sources/Quendra/SettingsWindow/SettingsWindowController.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/SettingsWindow/SettingsWindow.hpp"
#include "Sources/Quendra/SettingsWindow/TabSelection.hpp"
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace quendra {
namespace {

// "General — Quendra Settings": the page, then whose settings they are, so the taskbar and the
// window switcher name Quendra.
QString settingsWindowTitle(SettingsTab tab) {
    const std::string text = std::string(title(tab)) + " \u2014 Quendra Settings";
    return QString::fromUtf8(text.data(), static_cast<int>(text.size()));
}

SettingsWindowController*& current() {
    static SettingsWindowController* controller = nullptr;
    return controller;
}

}  // namespace

SettingsWindowController::SettingsWindowController(KeyValueStore& defaults, TabSelection& selection,
                                                   foundation::MainLoop& loop, MakeWindow makeWindow)
    : defaults_(defaults), selection_(selection), loop_(loop), makeWindow_(std::move(makeWindow)) {
    current() = this;
}

SettingsWindowController::~SettingsWindowController() {
    // The delayed call captures this object, so it is cancelled before the object goes.
    bringForward_.invalidate();
    // A controller made later may have taken the place already, and its entry must stay.
    if (current() == this) current() = nullptr;
}

SettingsTab SettingsWindowController::lastPage(const KeyValueStore& defaults) {
    const std::optional<std::string> stored = defaults.string(kLastPageKey);
    if (!stored) return SettingsTab::general;
    return foundation::fromRawValue<SettingsTab>(*stored).value_or(SettingsTab::general);
}

void SettingsWindowController::open(std::optional<SettingsTab> tab) {
    // Selected before the window is made, so its constructor starts on the right page instead of
    // building another one first.
    selection_.set(tab.value_or(lastPage(defaults_)));
    if (!window_) {
        window_ = makeWindow_();
        if (window_) WindowPlacement::fitOnScreen(*window_);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = window_->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window_->move(frame.topLeft());
        }
        pageChanges_ = selection_.subscribe([this](const SettingsTab& page) { pageChanged(page); });
        // The page was selected before this subscription existed, so its title and key are written
        // here directly.
        pageChanged(selection_.tab());
    }
    // A second open restarts the wait: calls at 0 and 0.03 s bring the window forward once, at
    // 0.08 s.
    bringForward_.invalidate();
    bringForward_ = loop_.postAfter(kBringForwardDelay, [this] { bringForward(); });
}

void SettingsWindowController::pageChanged(SettingsTab tab) {
    if (window_) window_->setWindowTitle(settingsWindowTitle(tab));
    defaults_.set(DefaultsValue(std::string(foundation::rawValue(tab))), kLastPageKey);
}

void SettingsWindowController::bringForward() {
    if (!window_) return;
    // Shown first, since a hidden window cannot be raised or made active.
    window_->show();
    window_->raise();
    window_->activateWindow();
}

bool SettingsWindowController::isWindowKey() const {
    return window_ && window_->isVisible() && window_->isActiveWindow();
}

bool isSettingsWindowKey() { return current() && current()->isWindowKey(); }

}  // namespace quendra
