/*
 * Words the state of the desktop's dictation shortcut for the user and keeps that state up to
 * date. Starting the shortcut wraps the caller's handlers, so an answer from the desktop goes
 * first to the caller and then into the status, which notifies its subscribers if anything
 * changed. The note is worked out from the state each time it is asked for.
 */
#include "Sources/Quendra/Hotkey/DesktopShortcutStatus.hpp"

#include "Sources/Quendra/Basics/PlatformWords.hpp"

namespace quendra {
namespace {

// How a key reaches the links on `currentDesktop`: GNOME's custom shortcuts run on the press
// only, so one key there toggles; elsewhere the press starts and the release stops.
std::string linksHint(std::string_view currentDesktop) {
    if (dictationLink(currentDesktop) == "quendra://toggle")
        return "bind a key to quendra://toggle in Settings › Keyboard › Custom Shortcuts (GNOME runs a shortcut on "
               "its press only).";
    return "bind a key to quendra://start (press) and quendra://stop (release) in your desktop's keyboard settings.";
}

}  // namespace

std::string dictationLink(std::string_view currentDesktop) {
    // The variable can hold several names, as in "ubuntu:GNOME", so the name is searched for and
    // not compared whole.
    return currentDesktop.find("GNOME") != std::string_view::npos ? "quendra://toggle" : "quendra://start";
}

std::optional<std::string> desktopShortcutNote(const DesktopShortcutState& state, std::string_view currentDesktop) {
    using Phase = DesktopShortcutState::Phase;
    const std::string place = PlatformWords::appShortcutsPlaceFor(currentDesktop);
    // A shortcut without a key is one the user has yet to choose.
    const Phase phase = state.phase == Phase::ready && state.trigger.empty() ? Phase::choosing : state.phase;
    if (phase == Phase::ready)
        return "Your desktop's shortcut dictates: " + state.trigger + ". Change it in " + place + ".";
    // This has to come after the ready case: a shortcut the desktop gave is reported even where
    // the application hears the keys itself.
    if (state.appHearsKeys) return std::nullopt;
    const std::string links = linksHint(currentDesktop);
    switch (phase) {
    case Phase::notStarted:
        return "Asking your desktop for a dictation shortcut. Until there is one, " + links;
    case Phase::unavailable:
        return "Your desktop gives Quendra no dictation shortcut" +
               (state.reason.empty() ? std::string() : " (" + state.reason + ")") + ". To dictate with a key, " + links;
    case Phase::choosing:
        return "Choose the dictation key in " + place + ". Until then, " + links;
    case Phase::ready: break;
    }
    return std::nullopt;
}

DesktopShortcutStatus::DesktopShortcutStatus(std::string currentDesktop, DesktopShortcutState initial)
    : currentDesktop_(std::move(currentDesktop)), state_(std::move(initial)) {}

void DesktopShortcutStatus::set(DesktopShortcutState state) {
    // All fields are compared, so a new trigger in the same phase still counts as a change.
    if (state == state_) return;
    state_ = std::move(state);
    changes_.notify();
}

void startDesktopShortcut(appkit::DesktopShortcut& shortcut, appkit::DesktopShortcut::Handlers handlers,
                          DesktopShortcutStatus* status, bool appHearsKeys) {
    // `status` is captured as a bare pointer, so it must live as long as the handlers can be
    // called. The states are made with appHearsKeys false, hence the flag is set on each one here.
    auto publish = [status, appHearsKeys](const DesktopShortcutState& state) {
        if (status) status->set(state.hearingKeys(appHearsKeys));
    };
    // Published before start, so that an answer arriving during start is not overwritten.
    publish(DesktopShortcutState::notStarted());
    auto then = [](auto first, auto second) {
        return [first = std::move(first), second = std::move(second)](const auto&... arguments) {
            // The caller may leave a handler empty, and calling an empty std::function would
            // throw.
            if (first) first(arguments...);
            second(arguments...);
        };
    };
    handlers.unavailable = then(std::move(handlers.unavailable), [publish](const std::string& reason) {
        publish(DesktopShortcutState::unavailable(reason));
    });
    handlers.ready = then(std::move(handlers.ready),
                          [publish](const std::string& trigger) { publish(DesktopShortcutState::ready(trigger)); });
    handlers.choosing = then(std::move(handlers.choosing), [publish] { publish(DesktopShortcutState::choosing()); });
    shortcut.start(std::move(handlers));
}

}  // namespace quendra
