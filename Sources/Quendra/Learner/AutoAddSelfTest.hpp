#pragma once
// The self-test suite of automatic dictionary additions: counting corrections into suggestions
// and words added by themselves, undo, files of older builds, phrases corrected over several
// looks, the new-word notices and the feature's settings, and, when the caller has a recording
// bar to give (the bar lives above this folder), when the bar lets clicks through; without it
// those checks print "skip" lines; so does the settings search's check without the index lines
// (the settings window lives above too). Main thread; writes nothing to disk.
#include <string>
#include <vector>

namespace quendra::DictionaryAutoAdd {

using BarChecks = void (*)(int& failures);
// The settings search index's items with that id, each as its label, a blank and its page.
using SettingsIndexLines = std::vector<std::string> (*)(const std::string& id);

bool selfTest(BarChecks barChecks = nullptr, SettingsIndexLines indexLines = nullptr);

}  // namespace quendra::DictionaryAutoAdd
