#pragma once
// Whole numbers in words by a locale's spell-out rules (ICU's rule-based number format), the
// platform number formatter's spell-out style: "thirty-four" and "minus seven" in "en_US_POSIX",
// at most zero fraction digits, rounding toward zero. Numbers the rules have no words for come
// back in the rules' own digit form (from 10^18 up, "1,000,000,000,000,000,000" in English).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class SpellOutNumberFormatter {
public:
    // A locale without spell-out rules of its own takes its parent's, as ICU falls back.
    explicit SpellOutNumberFormatter(std::string_view locale);
    ~SpellOutNumberFormatter();
    SpellOutNumberFormatter(const SpellOutNumberFormatter&) = delete;
    SpellOutNumberFormatter& operator=(const SpellOutNumberFormatter&) = delete;

    // The words of `value`; nothing when the rules could not be loaded or formatting failed.
    // Safe to call from several threads at once.
    std::optional<std::string> string(std::int64_t value) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace foundation
