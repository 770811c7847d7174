#pragma once
// For the multilingual recognizer's tests: an environment variable set for a test's length, the
// log category and line checks, the model stems a generated folder drops (and the scratch folder).
#include "Velomir/Foundation/testdata/ScratchFolder.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace velomir::testing {

inline constexpr const char* kMultilingualLogCategory = "NemotronMultilingualStreaming";

// Sets (or, with no value, removes) one environment variable while it lives.
class ScopedVariable {
public:
    ScopedVariable(std::string name, const char* value) : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str())) saved_ = old;
        value ? ::setenv(name_.c_str(), value, 1) : ::unsetenv(name_.c_str());
    }
    ~ScopedVariable() { saved_ ? ::setenv(name_.c_str(), saved_->c_str(), 1) : ::unsetenv(name_.c_str()); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> saved_;
};

inline bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

inline bool mentions(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const auto& line) { return line.find(text) != std::string::npos; });
}

// Every model stem of a full folder but `kept`: what a folder of only those drops.
inline std::set<std::string> modelsAllBut(const std::set<std::string>& kept) {
    std::set<std::string> dropped;
    for (const auto& stem : mlbundle::nemotronMultilingualModelStems())
        if (!kept.contains(stem)) dropped.insert(stem);
    return dropped;
}

}  // namespace velomir::testing
