#pragma once
// The user's preferred languages, most wanted first, as language tags ("en-US", "de"). The
// Linux default reads LANGUAGE (a colon list), then LC_ALL, LC_MESSAGES and LANG; the C and
// POSIX locales name no language. Tests inject a fixed list.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

class LanguagePreferences {
public:
    virtual ~LanguagePreferences() = default;
    virtual std::vector<std::string> preferredLanguages() const = 0;
};

// Reads the variables through `lookup` (the process environment by default) at every call.
class EnvironmentLanguagePreferences final : public LanguagePreferences {
public:
    using Lookup = std::function<std::optional<std::string>(const std::string& name)>;
    explicit EnvironmentLanguagePreferences(Lookup lookup = nullptr) : lookup_(std::move(lookup)) {}
    std::vector<std::string> preferredLanguages() const override;

private:
    Lookup lookup_;
};

class FixedLanguagePreferences final : public LanguagePreferences {
public:
    explicit FixedLanguagePreferences(std::vector<std::string> languages) : languages_(std::move(languages)) {}
    std::vector<std::string> preferredLanguages() const override { return languages_; }

private:
    std::vector<std::string> languages_;
};

// "de_AT.UTF-8@euro" -> "de-AT"; "C", "POSIX" and empty -> none.
std::optional<std::string> languageTagFromLocaleName(const std::string& localeName);

}  // namespace foundation
