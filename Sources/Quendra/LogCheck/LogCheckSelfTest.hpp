#pragma once
// The log checker's suite of the self-test mode: the built-in rules load whole and equal the
// checkout's copy, every gold case of the checkout gets its expected answer (and, when the
// website's results are given, the website's summary), odd inputs get their verdicts, and the
// two pattern conversions give the regex engine's forms.
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quendra::LogCheck {

namespace SelfTestCases {

struct Case {
    std::string name;
    std::string text;
    std::shared_ptr<const nlohmann::json> expect;  // an object
};

// QUENDRA_REPO, else the checkout this build came from, else the current folder: the first
// that holds site/tools/log-help/cases.
std::optional<std::filesystem::path> findRepository();
std::optional<Case> loadCase(const std::string& name, const std::filesystem::path& folder);
// What is wrong with `result` against the expectation of a gold case; empty when right.
std::vector<std::string> caseProblems(const std::string& text, const nlohmann::json& expect, const Result& result);

}  // namespace SelfTestCases

// The groups of Get Help, which sits above the log checker, handed in by Get Help's own entry of
// the suite. Each returns its failure count; a group left empty is reported as skipped.
struct HelpGroups {
    std::function<int()> answersInsideApp;  // the built-in answers decode whole
    std::function<int()> settingsCards;     // runs before the checkout is looked up
    std::optional<std::string_view> answersText;  // compared with tools/support-preview/howto.json
    std::function<int(const std::vector<SelfTestCases::Case>&, const std::shared_ptr<const Rules>&)> answers;
    std::function<int(const std::vector<SelfTestCases::Case>&, const std::shared_ptr<const Rules>&,
                      const std::filesystem::path& checkout)>
        matching;
};

bool selfTest(const HelpGroups& help = {});

}  // namespace quendra::LogCheck
