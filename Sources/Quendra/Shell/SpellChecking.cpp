/*
 * Chooses the dictionary languages, builds the checker for them and turns it into the learner's
 * known-word test, which still works when no checker could be made.
 */
#include "Sources/Quendra/Shell/SpellChecking.hpp"

#include "Platform/Enchant/EnchantSpellChecker.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <algorithm>

namespace quendra {

std::vector<std::string> spellingLanguages(const foundation::LanguagePreferences& languages) {
    std::vector<std::string> wanted = languages.preferredLanguages();
    // Only the exact tag "en" counts as present: a list of just "en-GB" becomes "en-GB", "en".
    // English goes last, so the user's own languages keep precedence.
    if (std::find(wanted.begin(), wanted.end(), "en") == wanted.end()) wanted.push_back("en");
    return wanted;
}

std::unique_ptr<appkit::SpellChecker> makeSpellChecker(const foundation::LanguagePreferences& languages) {
    const auto wanted = spellingLanguages(languages);
    auto join = [](const std::vector<std::string>& tags) {
        std::string joined;
        for (const auto& tag : tags) joined += (joined.empty() ? "" : ", ") + tag;
        return joined;
    };
    std::unique_ptr<appkit::SpellChecker> checker = enchantdesktop::EnchantSpellChecker::make(wanted);
    if (checker) appLog("spell checker: " + join(checker->languages()) + " (for " + join(wanted) + ")");
    else
        appLog("spell checker: no dictionary for " + join(wanted) +
               "; the correction learner counts every lower-case word as known");
    return checker;
}

Learner::KnownWord knownWords(const appkit::SpellChecker* checker) {
    if (!checker) return [](const std::string&) { return true; };
    // The returned function holds the bare pointer, so the checker must outlive it.
    return [checker](const std::string& word) { return checker->isSpelledCorrectly(word); };
}

}  // namespace quendra
