#pragma once
// For tests: a copy of the checkout's gold cases, rules and help answers (with their phrasing
// sets) in a private folder that QUENDRA_REPO points to while it exists.
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <cstdlib>
#include <filesystem>

namespace quendra::testing {

class CheckoutCopy {
public:
    CheckoutCopy() {
        namespace fs = std::filesystem;
        const char* source = std::getenv("QUENDRA_SOURCE_DIR");
        fs::path root = source ? fs::path(source) : fs::path();
        copy_ = home_.root() / "checkout";
        fs::create_directories(copy_ / "site/tools/log-help");
        fs::create_directories(copy_ / "Resources");
        fs::create_directories(copy_ / "tools");
        fs::copy(root / "site/tools/log-help/cases", cases(), fs::copy_options::recursive);
        fs::copy_file(root / "Resources/log-rules.json", copy_ / "Resources/log-rules.json");
        fs::copy(root / "tools/support-preview", copy_ / "tools/support-preview", fs::copy_options::recursive);
        ::setenv("QUENDRA_REPO", copy_.c_str(), 1);
    }
    ~CheckoutCopy() { ::unsetenv("QUENDRA_REPO"); }
    CheckoutCopy(const CheckoutCopy&) = delete;
    CheckoutCopy& operator=(const CheckoutCopy&) = delete;

    const std::filesystem::path& root() const { return copy_; }
    std::filesystem::path cases() const { return copy_ / "site/tools/log-help/cases"; }
    std::filesystem::path results() const { return copy_ / "site/tools/log-help/js-results.json"; }

private:
    TemporaryHome home_;
    std::filesystem::path copy_;
};

}  // namespace quendra::testing
