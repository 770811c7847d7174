/*
 * Spells whole numbers in words with one ICU rule-based formatter per object, loaded in the
 * constructor and reused by each call. A failed load does not throw: it leaves the formatter null,
 * and every later call then returns nothing. Calls from several threads are serialized by a mutex
 * held beside the formatter.
 */
#include "Platform/Foundation/Calendar/SpellOutNumberFormatter.hpp"

#include <mutex>
#include <unicode/locid.h>
#include <unicode/rbnf.h>
#include <unicode/unistr.h>

namespace foundation {

struct SpellOutNumberFormatter::Impl {
    // ICU's rule-based formatter keeps lazily built state, so calls take turns.
    std::mutex mutex;
    // Null when the rules could not be loaded. Set only in the constructor, so string() can test
    // it before taking the lock.
    std::unique_ptr<icu::RuleBasedNumberFormat> format;
};

SpellOutNumberFormatter::SpellOutNumberFormatter(std::string_view locale) : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::RuleBasedNumberFormat>(icu::URBNF_SPELLOUT,
                                                               icu::Locale(std::string(locale).c_str()), status);
    if (U_FAILURE(status)) return;
    format->setMaximumFractionDigits(0);
    format->setRoundingMode(icu::NumberFormat::kRoundDown);
    impl_->format = std::move(format);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
SpellOutNumberFormatter::~SpellOutNumberFormatter() = default;

std::optional<std::string> SpellOutNumberFormatter::string(std::int64_t value) const {
    if (!impl_->format) return std::nullopt;
    icu::UnicodeString text;
    {
        // Covers only the shared formatter; the UTF-8 conversion below works on a local string.
        std::lock_guard lock(impl_->mutex);
        UErrorCode status = U_ZERO_ERROR;
        icu::FieldPosition position;
        impl_->format->format(static_cast<int64_t>(value), text, position, status);
        if (U_FAILURE(status)) return std::nullopt;
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace foundation
