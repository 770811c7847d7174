/*
 * Runs the environment reader over a table of variable sets and the language lists expected from
 * them, with a map standing in for the process environment.
 */
#include "Platform/Foundation/Locale.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(LanguagePreferences, ReadsTheLocaleVariablesInGettextOrder) {
    struct Case {
        std::map<std::string, std::string> variables;
        std::vector<std::string> expected;
    };
    // In the second row the tag from LANG repeats an entry of LANGUAGE and appears once; in the
    // third, LC_ALL alone decides.
    const Case cases[] = {
        {{{"LANG", "de_AT.UTF-8"}}, {"de-AT"}},
        {{{"LANGUAGE", "fr:en_GB"}, {"LANG", "en_GB.UTF-8"}}, {"fr", "en-GB"}},
        {{{"LC_ALL", "nl_NL@euro"}, {"LC_MESSAGES", "it_IT"}, {"LANG", "pt_BR"}}, {"nl-NL"}},
        {{{"LANGUAGE", "fr"}, {"LC_ALL", "C"}}, {}},  // C locale: no language, LANGUAGE ignored
        {{{"LANG", "POSIX"}}, {}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        EnvironmentLanguagePreferences preferences([&](const std::string& name) -> std::optional<std::string> {
            auto found = c.variables.find(name);
            return found == c.variables.end() ? std::nullopt : std::optional<std::string>(found->second);
        });
        EXPECT_EQ(preferences.preferredLanguages(), c.expected);
    }
}

}  // namespace
}  // namespace foundation
