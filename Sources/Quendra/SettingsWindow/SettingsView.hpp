#pragma once
// Opening the Settings window at a page. The window belongs to the application, which installs
// the opener at launch; any view may then call `open`. Without an opener (tests, command-line
// modes) the request is only remembered as the last one asked for. Main loop only.
#include "Sources/Quendra/SettingsWindow/SettingsTab.hpp"

#include <functional>
#include <optional>

namespace quendra::SettingsView {

// None means the page shown last.
using Opener = std::function<void(std::optional<SettingsTab>)>;

void open(std::optional<SettingsTab> tab);
// None removes the opener.
void setOpener(Opener opener);
// The page of the latest `open` call (none before the first or when it named none).
std::optional<SettingsTab> lastRequested();
// Whether `open` has been called since the start (or the last `setOpener`).
bool wasOpened();

}  // namespace quendra::SettingsView
