#pragma once
// Runs a test under a real national locale, the way a desktop application sets itself up at
// start: setlocale(LC_ALL, name) for the C library and std::locale::global for new C++ streams.
// German writes a decimal comma and groups thousands with '.'; Turkish lower-cases 'I' to a
// dotless i. Both are put back when the guard ends.
#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <optional>
#include <string>

namespace foundation::testing {

inline constexpr const char* kGermanLocale = "de_DE.UTF-8";
inline constexpr const char* kTurkishLocale = "tr_TR.UTF-8";
inline constexpr const char* kNationalLocales[] = {kGermanLocale, kTurkishLocale};

class ProcessLocale {
public:
    // True when the locale was set; false when this machine lacks it (nothing changed then).
    bool enter(const char* name) {
        const char* current = std::setlocale(LC_ALL, nullptr);
        std::string previous = current ? current : "C";
        if (!std::setlocale(LC_ALL, name)) return false;
        previousC_ = std::move(previous);
        previousCpp_ = std::locale();
        try {
            std::locale::global(std::locale(name));
        } catch (const std::runtime_error&) {
            restore();
            return false;
        }
        return true;
    }
    ~ProcessLocale() { restore(); }

private:
    void restore() {
        if (!previousC_) return;
        // Installing a named C++ locale also sets the C one, so the C locale comes back last.
        if (previousCpp_) std::locale::global(*previousCpp_);
        std::setlocale(LC_ALL, previousC_->c_str());
        previousC_.reset();
        previousCpp_.reset();
    }

    std::optional<std::string> previousC_;
    std::optional<std::locale> previousCpp_;
};

// Test names for suites instantiated over kNationalLocales: "de_DE", "tr_TR".
inline std::string localeTestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    return name.substr(0, name.find('.'));
}

}  // namespace foundation::testing

// Inside a test body: switches to `name` for the rest of the scope, or skips the test naming the
// locale this machine lacks (scripts/setup generates both).
#define QUENDRA_UNDER_LOCALE(guard, name)                                                        \
    ::foundation::testing::ProcessLocale guard;                                                  \
    if (!guard.enter(name)) GTEST_SKIP() << "the locale " << (name) << " is not installed here"
