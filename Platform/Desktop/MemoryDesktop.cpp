/*
 * Builds the services of one desktop around a single model and a single manual dispatcher, so that
 * a change made through one service shows in the others. Members are constructed in the order the
 * header declares them: the dispatcher and pasteboards must stay ahead of the model and services
 * that take references to them. The constructor then enters this application into the model, and
 * launchApp adds others beside it.
 */
#include "Platform/Desktop/MemoryDesktop.hpp"

#include <stdexcept>

namespace desktop {

MemoryDesktop::MemoryDesktop()
    : model_(pasteboards_.general()),
      workspace_(model_, dispatcher_.mainLoop()),
      accessibility_(model_, workspace_),
      keyboard_(model_, dispatcher_.mainLoop(), ownPid),
      application_(model_, workspace_, dispatcher_.mainLoop(), ownPid),
      audioHardware_(dispatcher_.mainLoop()),
      audioOutput_(dispatcher_.mainLoop(), dispatcher_.clock()),
      systemVoice_(dispatcher_.mainLoop(), {avfoundation::Voice{"en-us", "English (America)", "en-US"}}) {
    accessibility_.setClock(&dispatcher_.manualClock());
    model_.setPrimarySelection(&pasteboards_.primarySelection());
    processInfo_.pid = ownPid;
    appkit::RunningApplication self;
    self.processIdentifier = ownPid;
    self.bundleIdentifier = processInfo_.bundleInfo.identifier;
    self.localizedName = "Quendra";
    self.activationPolicy = appkit::ActivationPolicy::accessory;
    // Without this entry application_ would find no app for ownPid: its policy would read as
    // prohibited and setting one would fail.
    model_.launch(self);
}

// Runs in dependency order: the window needs the pid, and the field needs the window's id. To put
// the app in front, pass the pid to workspace().activate().
MemoryDesktop::LaunchedApp MemoryDesktop::launchApp(int32_t pid, std::string bundleIdentifier, std::string name,
                                                    TextField field) {
    appkit::RunningApplication info;
    info.processIdentifier = pid;
    info.bundleIdentifier = std::move(bundleIdentifier);
    info.localizedName = name;
    model_.launch(info);
    LaunchedApp launched;
    launched.pid = pid;
    launched.window = model_.addWindow(pid, name);
    launched.field = model_.addField(pid, launched.window, std::move(field));
    return launched;
}

TextField& MemoryDesktop::field(uint64_t id) {
    TextField* found = model_.field(id);
    if (!found) throw std::out_of_range("no text field " + std::to_string(id));
    return *found;
}

}  // namespace desktop
