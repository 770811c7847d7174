#pragma once
// The application's spell checker, which tells the correction learner whether a typed word is an
// everyday word: Enchant's dictionaries for the user's languages (the locale's, then English, the
// language of the spoken commands). Without a dictionary for any of them there is none, and the
// log says once that the learner counts every lower-case word as known.
#include <memory>
#include <string>
#include <vector>

#include "Platform/AppKit/SpellChecker.hpp"
#include "Sources/Quendra/Learning/Corrections.hpp"

namespace foundation {
class LanguagePreferences;
}

namespace quendra {

// The languages asked for, most wanted first, each once.
std::vector<std::string> spellingLanguages(const foundation::LanguagePreferences& languages);
// Logs which dictionaries it checks against, or that there are none.
std::unique_ptr<appkit::SpellChecker> makeSpellChecker(const foundation::LanguagePreferences& languages);
// The learner's known-word test over `checker`; every word is known without one.
Learner::KnownWord knownWords(const appkit::SpellChecker* checker);

}  // namespace quendra
