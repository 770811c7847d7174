#pragma once
// The vocabulary's three settings pages as Qt widgets, each owning its view model and built
// afresh whenever the page is shown: Dictionary (learning switches, suggestion cards, search,
// the word list, the word and bulk sheets, import and export), Snippets, and Apps and Websites
// (a switch between the app profiles and the website profiles). Every change is stored at once
// through the settings' lists and flags. Alerts and file panels go through `panels`. Qt stays
// out of this header.
#include "Sources/Quendra/VocabularyPages/SuggestionCard.hpp"

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace appkit {
class Panels;
class Workspace;
}  // namespace appkit
namespace foundation {
class MainLoop;
}

namespace quendra {

class Settings;
class SettingsHighlight;

// `mainLoop` runs the notice's 6 s; `highlight` lights the learning block ("dictionary.autoAdd");
// `suggestions` are the learner's Add and Ignore (`SuggestionActions::of(watcher)`).
std::unique_ptr<QWidget> makeDictionaryPage(Settings& settings, appkit::Panels& panels, foundation::MainLoop& mainLoop,
                                            SettingsHighlight& highlight, SuggestionActions suggestions,
                                            QWidget* parent = nullptr);

std::unique_ptr<QWidget> makeSnippetsPage(Settings& settings, appkit::Panels& panels, QWidget* parent = nullptr);

// `ownIdentifier`: this application's desktop-file id, never offered; `applicationFolders`:
// where desktop files lie (qtdesktop::applicationFolders() on the desktop).
std::unique_ptr<QWidget> makeAppsAndWebsitesPage(Settings& settings, appkit::Workspace& workspace,
                                                 appkit::Panels& panels, const std::string& ownIdentifier,
                                                 std::vector<std::string> applicationFolders,
                                                 QWidget* parent = nullptr);

}  // namespace quendra
