/*
 * Turns locale environment variables into an ordered list of language tags without duplicates,
 * going through an injectable lookup.
 */
#include "Platform/Foundation/Locale.hpp"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace foundation {
namespace {

// A variable set to an empty string counts as unset, so an empty LC_ALL lets LC_MESSAGES decide.
std::optional<std::string> processVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    return value && *value ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

std::optional<std::string> languageTagFromLocaleName(const std::string& localeName) {
    // With neither separator present, find_first_of gives npos and substr keeps the whole name.
    std::string name = localeName.substr(0, localeName.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return std::nullopt;
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::vector<std::string> EnvironmentLanguagePreferences::preferredLanguages() const {
    Lookup lookup = lookup_ ? lookup_ : Lookup(processVariable);
    std::vector<std::string> languages;
    auto add = [&](const std::string& localeName) {
        auto tag = languageTagFromLocaleName(localeName);
        if (tag && std::find(languages.begin(), languages.end(), *tag) == languages.end()) languages.push_back(*tag);
    };
    // The messages locale decides; when it is C or POSIX, LANGUAGE is ignored (gettext's rule).
    std::optional<std::string> primary;
    // The first variable found wins even if it names no language: LC_ALL=C hides LANG=de_DE.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (!primary) primary = lookup(name);
    if (primary && !languageTagFromLocaleName(*primary)) return {};
    if (auto list = lookup("LANGUAGE")) {
        std::istringstream parts(*list);
        std::string part;
        while (std::getline(parts, part, ':')) add(part);
    }
    // Added last, it ranks behind the LANGUAGE entries and is dropped when they already name it.
    if (primary) add(*primary);
    return languages;
}

}  // namespace foundation
