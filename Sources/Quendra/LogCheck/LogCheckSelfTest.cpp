/*
 * Checks the log check against itself and the checkout, printing a line for each check and
 * returning true only when nothing failed. The built-in rules must load first, then a repository
 * is looked for; without one the run ends early with skips instead of failures. Gold cases, each a
 * log and a JSON answer file, go through check, and caseProblems lists where the result departs
 * from the answer. The same results are compared with the website's, when the checkout has them.
 * Odd inputs, pattern translation and the caller's help checks follow, all adding to one failure
 * count.
 */
#include "Sources/Quendra/LogCheck/LogCheckSelfTest.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/NaturalLanguage/Regex.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/LogCheck/LogCheckSummary.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#ifndef QUENDRA_SOURCE_ROOT
#define QUENDRA_SOURCE_ROOT ""
#endif

namespace quendra::LogCheck {
namespace SelfTestCases {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const char* const kCasesFolder = "site/tools/log-help/cases";
const char* const kResultsFile = "site/tools/log-help/js-results.json";

// Any read error becomes nullopt, so a missing file shows up as a failed check or an unloaded case
// instead of ending the whole self-test.
std::optional<std::string> readText(const fs::path& file) {
    try {
        return foundation::readFileText(file);
    } catch (...) {
        return std::nullopt;
    }
}

// A missing key and a value of another type both give nullopt, which caseProblems mostly takes as
// nothing being expected there.
std::optional<std::string> textAt(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// One item that isn't a string rejects the whole list, so a partly read expectation is never
// compared.
std::optional<std::vector<std::string>> textsAt(const json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const json& item : *found) {
        if (!item.is_string()) return std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Two items print as ["a", "b"]. The website coverage check compares these printed forms, so there
// the order of the items matters.
std::string printedList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", \"" : "\"") + items[i] + "\"";
    return text + "]";
}

// Order is ignored here; caseProblems checks separately which finding comes first.
bool sameMembers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    return a.size() == b.size() &&
           std::all_of(a.begin(), a.end(), [&](const std::string& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

std::vector<std::string> ids(const std::vector<Finding>& findings) {
    std::vector<std::string> out;
    for (const Finding& finding : findings) out.push_back(finding.id);
    return out;
}

// A name counts as one failure however many problems it has; the problems are printed indented
// beneath it.
void checkProblems(const std::string& name, const std::vector<std::string>& problems, int& failures) {
    if (problems.empty()) {
        SelfTest::print("ok   " + name + "\n");
        return;
    }
    ++failures;
    std::string text = "FAIL " + name;
    for (const std::string& problem : problems) text += "\n     " + problem;
    SelfTest::print(text + "\n");
}

void checkCount(const std::string& name, size_t got, size_t want, int& failures) {
    SelfTest::expectString(name, std::to_string(got), std::to_string(want), failures);
}

void skip(const std::string& text) { SelfTest::print("skip " + text + "\n"); }

// The input between double quotes, line feeds and quotes escaped, cut to 30 characters.
std::string quotedStart(const std::string& input) {
    // Escaping comes before the cut, so an escaped line feed takes two of the 30 characters, and a
    // long input loses its closing quote.
    std::string quoted = "\"";
    for (char c : input) quoted += c == '\n' ? std::string("\\n") : c == '"' ? std::string("\\\"") : std::string(1, c);
    quoted += "\"";
    return quoted.substr(0, 30);
}

// Gathers the log text a result can show: the last run, the evidence and earlier lines of findings
// and info, and the share text. The search for secrets covers only what is added here, so a new
// field carrying log text has to be added too.
std::string sharedText(const Result& result) {
    std::string kept;
    auto add = [&](const std::string& piece) { kept += (kept.empty() ? "" : "\n") + piece; };
    if (result.lastRun)
        for (const Line& line : result.lastRun->entries) add(line.text);
    for (const auto* list : {&result.findings, &result.info}) {
        for (const Finding& finding : *list) {
            for (const Line& line : finding.evidence) add(line.text);
            add(finding.earlier ? finding.earlier->text : "");
        }
    }
    add(result.shareText(kShareBudget).text);
    return kept;
}

}  // namespace

// The first candidate that holds the cases folder wins: QUENDRA_REPO, then the source root set by
// the build, then the current folder. A QUENDRA_REPO without that folder is passed over, not
// reported.
std::optional<fs::path> findRepository() {
    std::vector<fs::path> candidates;
    // Made absolute so that the returned path still works if the current folder changes later.
    if (const char* repo = std::getenv("QUENDRA_REPO")) candidates.push_back(fs::absolute(repo));
    if (*QUENDRA_SOURCE_ROOT) candidates.emplace_back(QUENDRA_SOURCE_ROOT);
    // The overloads taking an error code don't throw, so an unreadable candidate merely counts as
    // not found.
    std::error_code error;
    candidates.push_back(fs::current_path(error));
    for (const fs::path& candidate : candidates)
        if (!candidate.empty() && fs::exists(candidate / kCasesFolder, error)) return candidate;
    return std::nullopt;
}

// Needs both name.log and name.json, the latter holding an object. A case that fails here is left
// out, which selfTest notices by comparing the number of cases with the number of log files.
std::optional<Case> loadCase(const std::string& name, const fs::path& folder) {
    auto text = readText(folder / (name + ".log"));
    auto data = readText(folder / (name + ".json"));
    if (!text || !data) return std::nullopt;
    // With exceptions turned off, bad JSON gives a discarded value, which the next line tests for.
    json expect = json::parse(*data, nullptr, false);
    if (expect.is_discarded() || !expect.is_object()) return std::nullopt;
    return Case{name, std::move(*text), std::make_shared<const json>(std::move(expect))};
}

// An empty list means the result is right. A kind of certain or likely checks the verdict,
// findings, tip, earlier evidence and line numbers; clean checks the verdict and info; secrets are
// looked for whatever the kind.
std::vector<std::string> caseProblems(const std::string& text, const json& expect, const Result& result) {
    std::vector<std::string> problems;
    std::vector<std::string> found = ids(result.findings);
    std::string kind = textAt(expect, "kind").value_or("");
    // Runs only when the answer file lists info, so a case may leave it out.
    auto infoProblem = [&]() {
        auto wanted = textsAt(expect, "info");
        if (wanted && !sameMembers(ids(result.info), *wanted))
            problems.push_back("info " + printedList(ids(result.info)) + ", expected " + printedList(*wanted));
    };
    if (kind == "certain" || kind == "likely") {
        std::string wantVerdict = kind == "certain" ? "found" : "likely";
        if (result.verdict != wantVerdict) problems.push_back("verdict " + result.verdict + ", expected " + wantVerdict);
        std::optional<std::string> first = found.empty() ? std::nullopt : std::optional<std::string>(found[0]);
        auto primary = textAt(expect, "primary");
        // Both sides are optional, so no finding equals no primary, and a finding without a
        // primary is a problem.
        if (first != primary)
            problems.push_back("first finding " + first.value_or("none") + ", expected " + primary.value_or(""));
        if (auto wanted = textsAt(expect, "rules"); wanted && !sameMembers(found, *wanted))
            problems.push_back("findings " + printedList(found) + ", expected " + printedList(*wanted));
        infoProblem();
        // The tip and the earlier evidence must belong to the first finding; the same text on a
        // later one doesn't count.
        if (auto tip = textAt(expect, "tip")) {
            bool has = !result.findings.empty() &&
                       std::any_of(result.findings[0].tips.begin(), result.findings[0].tips.end(),
                                   [&](const std::string& t) { return t.find(*tip) != std::string::npos; });
            if (!has) problems.push_back("no tip about " + *tip);
        }
        if (auto earlier = textAt(expect, "earlier")) {
            bool has = !result.findings.empty() && result.findings[0].earlier &&
                       result.findings[0].earlier->text.find(*earlier) != std::string::npos;
            if (!has) problems.push_back("no earlier-run evidence \"" + *earlier + "\"");
        }
        std::vector<std::string> lines = splitLines(text);
        for (const Finding& finding : result.findings) {
            for (const Line& line : finding.evidence) {
                // Only the start of the first line is compared, as later text may be masked. In a
                // line such as "[2026-10-31T09:00:00Z] launched", 22 characters cover exactly the
                // stamp and its brackets.
                std::string start = line.text.substr(0, line.text.find('\n')).substr(0, 22);
                // Evidence numbers count from 1, and the range is tested before n - 1 is used as
                // an index.
                bool right = line.n >= 1 && line.n <= static_cast<int64_t>(lines.size()) &&
                             lines[static_cast<size_t>(line.n - 1)].starts_with(start);
                if (!right)
                    problems.push_back(finding.id + " evidence line " + std::to_string(line.n) + " isn't that line of the log");
            }
        }
    } else if (kind == "clean") {
        if (result.verdict != "none") problems.push_back("verdict " + result.verdict + " " + printedList(found));
        infoProblem();
    }
    if (auto secrets = textsAt(expect, "secrets")) {
        std::string kept = sharedText(result);
        for (const std::string& secret : *secrets)
            if (kept.find(secret) != std::string::npos) problems.push_back("leaked \"" + secret + "\"");
        auto devices = expect.find("expectDevices");
        static const auto pseudonym = naturallanguage::Regex::compile("Device [A-Z] \\(AirPods\\)");
        if (devices != expect.end() && devices->is_boolean() && devices->get<bool>() && !pseudonym->search(kept))
            problems.push_back("device names not pseudonymised as Device A (AirPods)");
        // A result that kept nothing would also leak nothing, so at least one launch line has to
        // survive in the last run.
        bool useful = result.lastRun && std::any_of(result.lastRun->entries.begin(), result.lastRun->entries.end(),
                                                    [](const Line& line) { return line.text.find("] launch route: ") != std::string::npos; });
        if (!useful) problems.push_back("kept nothing useful");
    }
    return problems;
}

}  // namespace SelfTestCases

namespace {

using nlohmann::json;
using namespace SelfTestCases;
namespace fs = std::filesystem;

// The counts the built-in document itself holds, whatever the reader makes of them.
std::string writtenCounts() {
    json document = json::parse(builtInRulesText(), nullptr, false);
    // A key that is missing or not an array counts as 0. Since this bypasses Rules, an entry
    // dropped while loading makes the two counts in selfTest differ.
    auto count = [&](const char* key) {
        return document.is_object() && document.contains(key) && document[key].is_array() ? document[key].size() : 0;
    };
    return std::to_string(count("shapes")) + " shapes, " + std::to_string(count("rules")) + " rules";
}

struct OddInput {
    std::string input;
    std::string verdict;
    // When empty, the count isn't checked for that row.
    std::optional<int64_t> before;
};

// The two lines lie 30 days apart, so the older one falls among the lines before the kept ones. In
// the row expecting 3, two blank lines and l1 stand ahead of l2; l1 alone expects 0, as nothing
// newer pushes it out.
const std::vector<OddInput>& oddInputs() {
    static const std::string l1 = "[2026-10-01T09:00:00Z] launched pid=1 accessibility=true";
    static const std::string l2 = "[2026-10-31T09:00:00Z] launched pid=2 accessibility=true";
    static const std::vector<OddInput> rows = {
        {"", "not-a-log", 0},
        {"\n\n", "not-a-log", std::nullopt},
        {"\n" + l2, "none", std::nullopt},
        {"\n\n" + l1 + "\n" + l2 + "\n", "none", 3},
        {l1 + "\n" + l2, "none", 1},
        {"\n" + l1 + "\n" + l2, "none", 2},
        {l1, "none", 0},
        {"[\n[", "not-a-log", std::nullopt},
    };
    return rows;
}

// The field same grows only when website results exist, and failsWithoutRules can't exceed
// problemCases; selfTest requires those two to be equal.
struct GoldTally {
    size_t right = 0, same = 0, problemCases = 0, failsWithoutRules = 0;
};

// Judges each case up to three ways: against its answer file, against the website's result, and,
// for problem cases, once more with the rules skipped.
void goldCases(const std::vector<Case>& cases, const std::shared_ptr<const Rules>& rules,
               const std::optional<json>& website, GoldTally& tally, int& failures) {
    for (const Case& gold : cases) {
        Result result = check(gold.text, rules);
        std::vector<std::string> problems = caseProblems(gold.text, *gold.expect, result);
        if (problems.empty()) ++tally.right;
        auto kind = gold.expect->find("kind");
        std::string kindShown = kind != gold.expect->end() && kind->is_string() ? kind->get<std::string>() : "?";
        checkProblems("log check gold: " + kindShown + " " + gold.name, problems, failures);
        if (website) {
            std::vector<std::string> different;
            // Indexing a const json object needs the key to exist, so contains has to come first.
            if (website->contains(gold.name)) {
                auto difference = firstDifference(summary(result), (*website)[gold.name], "");
                if (difference) different.push_back(*difference);
                else ++tally.same;
            } else {
                different.push_back("no JavaScript result");
            }
            checkProblems("log check same as the website: " + gold.name, different, failures);
        }
        // Shows that the gold cases really depend on the rules. Skipping them leaves no findings,
        // so the verdict can't be "found" or "likely" and caseProblems must report something;
        // these problems are tallied, not counted as failures.
        if (kindShown == "certain" || kindShown == "likely") {
            ++tally.problemCases;
            if (!caseProblems(gold.text, *gold.expect, check(gold.text, rules, true)).empty()) ++tally.failsWithoutRules;
        }
    }
}

// The website's results, when the checkout holds them: its "cases" object, or an empty one
// when the file can't be used.
std::optional<json> websiteResults(const fs::path& repository) {
    std::error_code error;
    if (!fs::exists(repository / kResultsFile, error)) return std::nullopt;
    // Nullopt skips the comparison, while an empty object makes it fail: each gold case then
    // reports that it has no JavaScript result. A damaged file therefore can't pass for an absent
    // one.
    json cases = json::object();
    try {
        json document = json::parse(foundation::readFileText(repository / kResultsFile));
        if (document.is_object() && document.contains("cases") && document["cases"].is_object()) cases = document["cases"];
    } catch (...) {
    }
    return cases;
}

}  // namespace

// Members of help that are unset print a skip line and add no failure; those that are set return
// their own number of failures, which is added to the total.
bool selfTest(const HelpGroups& help) {
    int failures = 0;
    auto rules = Rules::builtIn();
    if (!rules) {
        SelfTest::expectString("log check: the rules inside the app load", "no", "yes", failures);
        return false;
    }
    SelfTest::expectString("log check: rules inside the app",
                           std::to_string(rules->shapes.size()) + " shapes, " + std::to_string(rules->rules.size()) + " rules",
                           writtenCounts(), failures);
    if (help.answersInsideApp) failures += help.answersInsideApp();
    else skip("log check: how-to answers inside the app (no help answers in this run)");
    if (help.settingsCards) failures += help.settingsCards();
    else skip("log check: settings cards (no Get Help in this run)");

    // Everything below needs the checkout, including the odd inputs and the pattern checks, so
    // none of it runs without one. The result then rests on the checks above.
    auto repository = findRepository();
    if (!repository) {
        SelfTest::print("skip log check: no site/tools/log-help/cases next to this build (set QUENDRA_REPO to run the gold cases)\n");
        return failures == 0;
    }
    // A file that can't be read fails the check, just as differing bytes do, so a build with
    // outdated embedded text shows up here.
    auto sameAsCheckout = [&](const std::string& label, std::string_view builtIn, const char* path) {
        std::optional<std::string> copy = readText(*repository / path);
        SelfTest::expectBool("log check: the " + label + " inside the app are " + path +
                                 ", byte for byte (cmake/EmbedText.cmake copies it in at build time)",
                             copy && *copy == builtIn, true, failures);
    };
    sameAsCheckout("rules", builtInRulesText(), "Resources/log-rules.json");
    if (help.answersText) sameAsCheckout("how-to table", *help.answersText, "tools/support-preview/howto.json");
    else skip("log check: the how-to table inside the app (no help answers in this run)");

    const fs::path folder = *repository / kCasesFolder;
    std::vector<std::string> names;
    std::error_code error;
    // An error while opening or stepping through the folder ends the loop without throwing,
    // keeping the names found so far.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string file = it->path().filename().string();
        // The size test leaves out a file called just ".log", whose case name would be empty;
        // "quit.log" gives "quit".
        if (file.size() > 4 && file.ends_with(".log")) names.push_back(file.substr(0, file.size() - 4));
    }
    // Directory order is unspecified. Sorting gives a steady output and lets the list be compared
    // with the sorted website keys.
    std::sort(names.begin(), names.end());
    std::vector<Case> cases;
    for (const std::string& name : names)
        if (auto loaded = loadCase(name, folder)) cases.push_back(std::move(*loaded));
    checkCount("log check: every gold case has its answer file", cases.size(), names.size(), failures);

    std::optional<json> website = websiteResults(*repository);
    if (website) {
        std::vector<std::string> covered;
        for (const auto& item : website->items()) covered.push_back(item.key());
        std::sort(covered.begin(), covered.end());
        // The lists must be equal both ways: a case without a website result fails, and so does a
        // website result whose case is gone.
        SelfTest::expectString("log check: the JavaScript's results cover every gold case (the website's log "
                               "checker writes site/tools/log-help/js-results.json)",
                               printedList(covered), printedList(names), failures);
    } else {
        skip("log check: no website results (site/tools/log-help/js-results.json) in this checkout; the gold "
             "cases are not compared with the website's log check");
    }

    GoldTally tally;
    goldCases(cases, rules, website, tally, failures);
    const std::string n = std::to_string(cases.size());
    std::string counts = "log check: gold cases right " + std::to_string(tally.right) + "/" + n;
    if (website) counts += "; same result as the website's log check " + std::to_string(tally.same) + "/" + n;
    SelfTest::print(counts + "\n");
    // The single cases have already been counted as failures; this adds one more for the total, so
    // one wrong case raises the count by two.
    checkCount("log check: all " + n + " gold cases right", tally.right, cases.size(), failures);
    if (website) checkCount("log check: all " + n + " gold cases give the website's result", tally.same, cases.size(), failures);
    checkCount("log check: with no rules every problem case fails (the check can go red)", tally.failsWithoutRules,
               tally.problemCases, failures);

    for (const OddInput& row : oddInputs()) {
        Result result = check(row.input, rules);
        // A row without a count leaves both texts ending in a space, so only the verdicts are
        // compared; the row expecting 3 compares as "none 3".
        std::string got = result.verdict + " " + (row.before ? std::to_string(result.before) : "");
        std::string want = row.verdict + " " + (row.before ? std::to_string(*row.before) : "");
        SelfTest::expectString("log check odd input " + quotedStart(row.input), got, want, failures);
    }
    // Inside brackets only the range is put in, so [\d.] becomes [0-9.] without a nested pair,
    // while a bare \d gets brackets of its own.
    SelfTest::expectString("log check: a regex's \\d is ASCII, as in JavaScript", Rules::translatePattern("^a\\d[\\d.]\\w"),
                           "^a[0-9][0-9.][A-Za-z0-9_]", failures);
    // The group references $1 and $2 stay as they are, the literal dollar written $$ becomes \$,
    // and a single backslash is doubled.
    SelfTest::expectString("log check: a JavaScript replacement as ICU", escapeReplacement("$1<tab>$2 $$ \\"),
                           "$1<tab>$2 \\$ \\\\", failures);
    // The help checks get the cases and rules already loaded here, so they work on the same gold
    // logs as the checks above.
    if (help.answers) failures += help.answers(cases, rules);
    else skip("log check: help answers (no Get Help in this run)");
    if (help.matching) failures += help.matching(cases, rules, *repository);
    else skip("log check: question matcher (no Get Help in this run)");

    if (failures == 0) {
        SelfTest::print("Log check checks passed.\n");
        return true;
    }
    SelfTest::print(std::to_string(failures) + " log check check(s) failed.\n");
    return false;
}

}  // namespace quendra::LogCheck
