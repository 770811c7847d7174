#pragma once
// "--learn-test <bundle identifier> <pasted text> <seconds>": runs the correction learner against
// a running app's focused field as right after a paste, prints what it would suggest, and leaves
// the user's suggestions as they were.
#include <cstdint>
#include <string>
#include <vector>

namespace foundation { class MainLoop; }

namespace quendra {

class Settings;
struct DictionarySuggestion;

namespace Learner { class Watcher; }

// One "heard → term" line per suggestion.
std::vector<std::string> suggestionLines(const std::vector<DictionarySuggestion>& suggestions);

// Watches `app`'s field for `seconds` of the main loop, checks it once more, lets the learner
// store for 2 s more, and returns the new suggestions' lines joined by line feeds ("no
// suggestions" when there are none). The stored suggestions are put back afterwards.
std::string learnFromField(Learner::Watcher& watcher, Settings& settings, foundation::MainLoop& mainLoop,
                           const std::string& pasted, const std::string& app, int32_t pid, double seconds);

// Whether the arguments are this mode's: the seconds a number and an app of the bundle
// identifier running in the session.
bool isLearnTest(const std::vector<std::string>& arguments);
int runLearnTestMode(const std::vector<std::string>& arguments);

}  // namespace quendra
