#pragma once
// The desktop's spell checker on Enchant 2, which asks the installed spelling providers (hunspell,
// aspell) and their dictionaries. A checker is made for a list of wanted languages, as language
// tags ("de-AT", "en_US", "en"): for each the installed dictionary of exactly that tag, else the
// first one of the same language, each dictionary once. A word is spelled correctly when any of
// them knows it (the user's personal word list included, as Enchant adds it). Calls take the
// checker's own lock, since an Enchant dictionary serves one caller at a time.
#include "Platform/AppKit/SpellChecker.hpp"

#include <memory>
#include <string>
#include <vector>

namespace enchantdesktop {

// Enchant's form of a language tag: "de-AT" and "de_AT.UTF-8" -> "de_AT"; "de" stays "de".
std::string dictionaryTag(const std::string& languageTag);
// Of the installed dictionaries' tags, those serving `wanted` in the order above.
std::vector<std::string> chooseDictionaries(const std::vector<std::string>& wanted,
                                            const std::vector<std::string>& installed);

class EnchantSpellChecker final : public appkit::SpellChecker {
public:
    // nullptr when no installed dictionary serves any of the languages.
    static std::unique_ptr<EnchantSpellChecker> make(const std::vector<std::string>& languageTags);
    // Every installed dictionary's tag, sorted.
    static std::vector<std::string> installedDictionaries();
    ~EnchantSpellChecker() override;

    bool isSpelledCorrectly(std::string_view word) const override;
    std::vector<std::string> languages() const override;

    struct Impl;

private:
    explicit EnchantSpellChecker(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace enchantdesktop
