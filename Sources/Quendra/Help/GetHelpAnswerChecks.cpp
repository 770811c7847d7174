// The answer groups of the log checker's suite: which how-to answers a question, the plain form
// of every rule, the card that leads each gold log, the order of findings under a question, the
// clean log's quiet line and the website card.
#include "Sources/Quendra/Basics/ProductHosts.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/CardTexts.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Help/HelpGuesses.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"
#include "Sources/Quendra/Help/SupportPages.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace quendra::GetHelp::SelfTestGroups {
namespace {

using LogCheck::Result;

// True when the card holds exactly this alternative of the variant. As a function template it also
// serves as the predicate in countOf.
template <typename Kind>
bool is(const Card& card) {
    return std::holds_alternative<Kind>(card);
}

template <typename Kind>
size_t countOf(const std::vector<Card>& list) {
    return static_cast<size_t>(std::count_if(list.begin(), list.end(), is<Kind>));
}

// The closing card (the one before the quiet line, which follows it on a quiet log) offers the
// log to send.
bool closesWithUnstuckShare(const std::vector<Card>& list) {
    // Searches from the back and skips quiet lines. An empty list, or one with nothing but quiet
    // lines, ends at rend() and gives false, as does a last card that is no Share or is one with
    // stuck set.
    auto closing = std::find_if(list.rbegin(), list.rend(), [](const Card& c) { return !is<Cards::QuietLog>(c); });
    const auto* share = closing == list.rend() ? nullptr : std::get_if<Cards::Share>(&*closing);
    return share && !share->stuck;
}

// Each row pairs a question with the id of the entry it must find, or "none". Questions that
// describe a fault, such as "it types gibberish", must find no how-to, and neither may an empty
// one. Several wordings lead to the same id, so a change to the matching has to hold for all of
// them.
void howToQuestions(int& failures) {
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"there's no way for me to disable the auto-listen with my voice while the mic is active", "privacy-voice"},
        {"How do I disable the wake word when the mic is active using voice?", "privacy-voice"},
        {"how do i make it press enter after it types", "send"},
        {"how do I put a new line in my text", "punctuation"},
        {"where can I see what I dictated yesterday", "history"},
        {"can I change the hotkey to something else", "hotkey"},
        {"how do I turn off the wake word", "wake-toggle"},
        {"how do I cancel a dictation", "cancel"},
        {"it types gibberish", "none"},
        {"Nothing happens when I press the key", "none"},
        {"my first words get cut off with my AirPods", "none"},
        {"Turn off the wake word by voice", "privacy-voice"},
        {"", "none"},
    };
    for (const auto& [question, want] : rows) {
        auto entry = scoreEntries(question);
        // An empty question would leave the check's name blank at the end, so it gets a
        // stand-alone label.
        SelfTest::expectString("get help how-to: " + (question.empty() ? std::string("(nothing typed)") : question),
                               entry ? entry->id : "none", want, failures);
    }
}

// Checks the short advice of one rule: a why, at most three steps, and no steps at all only for a
// rule of certainty "info". An action is optional, but if present it must point at an existing
// step and have a url or an app to open.
bool plainTextHolds(const LogCheck::Rule& rule) {
    const LogCheck::Short& shortAdvice = rule.shortAdvice;
    if (shortAdvice.why.empty() || shortAdvice.steps.size() > 3) return false;
    if (shortAdvice.steps.empty() && rule.certainty != "info") return false;
    if (const auto& action = shortAdvice.action) {
        // Steps count from 1. With three steps the action may sit on 1 to 3; with none, the lower
        // bound of 1 still lets it sit on step 1.
        int64_t last = std::max<int64_t>(1, static_cast<int64_t>(shortAdvice.steps.size()));
        if (action->step < 1 || action->step > last || (!action->url && !action->app)) return false;
    }
    return true;
}

// Runs each gold log through the check and compares the first card with what the case expects.
// Without rules there is no result, so each case fails at the first test and the later uses of
// rules are not reached.
void goldCards(const std::vector<Case>& cases, const RulesRef& rules, int& failures) {
    size_t counted = 0, matches = 0;
    for (const Case& gold : cases) {
        std::optional<Result> result = rules ? std::optional<Result>(LogCheck::check(gold.text, rules)) : std::nullopt;
        if (!result || result->verdict == "not-a-log") {
            SelfTest::expectString("get help: " + gold.name + " reads as a log", "no", "yes", failures);
            continue;
        }
        // No question and no settings are given, so the cards rest on the log result alone.
        std::vector<Card> list = cards(&*result, "", nullptr, nullptr, nullptr);
        // The printed list is the fallback: if the first card is neither an unstuck Share nor a
        // Found, a failure shows what came instead.
        std::string shown = printed(list);
        if (!list.empty()) {
            if (const auto* share = std::get_if<Cards::Share>(&list.front()); share && !share->stuck)
                shown = "We couldn't find the cause.";
            else if (const auto* found = std::get_if<Cards::Found>(&list.front()))
                shown = found->finding.title;
        }
        // Stays empty for a case that names no primary finding and is not a clean one; such a case
        // only has to read as a log and isn't counted.
        std::optional<std::string> wanted;
        auto primary = gold.expect->find("primary");
        if (primary != gold.expect->end() && primary->is_string()) {
            std::string id = primary->get<std::string>();
            auto rule = rules->rule(id);
            // An id that the rules don't know is used as it is, so the failure message names it.
            wanted = rule ? rule->title : id;
        } else if (gold.name.starts_with("clean-")) {
            wanted = "We couldn't find the cause.";
        }
        if (!wanted) continue;
        ++counted;
        // A mismatch is reported under the case's own name and also leaves matches below counted,
        // so it shows up in the total at the end as well.
        if (shown == *wanted) ++matches;
        else SelfTest::expectString("get help: " + gold.name, shown, *wanted, failures);
        // A matching title isn't enough: when a finding leads, its plain form must carry the
        // rule's own why and one to three steps. This is stricter than plainTextHolds, which lets
        // an "info" rule go without steps.
        if (const auto* found = list.empty() ? nullptr : std::get_if<Cards::Found>(&list.front())) {
            auto rule = rules->rule(found->finding.id);
            Plain plainForm = plain(found->finding, rules.get());
            bool holds = rule && plainForm.why == rule->shortAdvice.why && !plainForm.steps.empty() && plainForm.steps.size() <= 3;
            if (!holds) {
                std::string got = "why: " + plainForm.why + ", steps: " + printedList(plainForm.steps);
                SelfTest::expectString("get help: " + gold.name + " card is cause, why, 1 to 3 steps", got,
                                       "the rule's short text", failures);
            }
        }
    }
    SelfTest::expectString("get help: every gold case shows the expected card (" + std::to_string(counted) + " cases)",
                           std::to_string(matches), std::to_string(counted), failures);
}

// Uses one log with several findings to check that the question may change their order but not
// which ones are listed.
void findingOrder(const std::vector<Case>& cases, const RulesRef& rules, int& failures) {
    auto result = goldResult(cases, "mixed-ax-and-busy", rules);
    if (!result) {
        SelfTest::expectString("get help order: the mixed case", "missing", "mixed-ax-and-busy", failures);
        return;
    }
    // With an empty question the ids must come out in exactly the order the check gave them.
    SelfTest::expectString("get help order: no words keep the check's order", printedList(findingIDs(logAnswer(*result, "", {}))),
                           printedList(findingIDs(result->findings)), failures);
    // The wording matches the busy hotkey finding, which therefore has to move to the front. An
    // empty answer is turned into an empty id, so front() is not called on an empty list.
    auto busy = logAnswer(*result, "the key gets ignored when it's busy", {});
    SelfTest::expectString("get help order: \"ignored when busy\" puts the busy hotkey first", busy.empty() ? "" : busy.front().id,
                           "R18", failures);
    // Takes the ids by value, so sorting leaves the caller's list alone. Comparing sorted lists
    // ignores the order but still notices a finding that is missing, added or listed twice.
    auto sorted = [](std::vector<std::string> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    SelfTest::expectString("get help order: words never add or remove a finding",
                           printedList(sorted(findingIDs(logAnswer(*result, "my bluetooth headset", {})))),
                           printedList(sorted(findingIDs(result->findings))), failures);
}

// Checks what a log without known problems leads to, for a how-to, a fault description, an empty
// question and one that belongs on the website. The quiet line is the recurring rule: at most
// once, last, and only after a typed question that no other card has already answered with "no
// problems".
void cleanLog(const Result& clean, int& failures) {
    auto cancel = cards(&clean, "how do I cancel a dictation", nullptr, nullptr, nullptr);
    // The size is tested first, so cancel[1] is read only when there are two cards.
    SelfTest::expectBool("get help: how-to on a clean log", cancel.size() == 2 && is<Cards::Fine>(cancel[1]), true, failures);
    SelfTest::expectBool("get help: a clean log has no card above the question", !logFindings(clean, std::nullopt), true,
                         failures);

    auto garbled = cards(&clean, "the text comes out garbled", nullptr, nullptr, nullptr);
    SelfTest::expectBool("get help quiet log: a question on a clean log ends with the one quiet line",
                         !garbled.empty() && is<Cards::QuietLog>(garbled.back()), true, failures);
    // Looks at the front as well as the count, since a list holding just the quiet line would pass
    // the check before this one.
    SelfTest::expectBool("get help quiet log: never at the top",
                         !garbled.empty() && !is<Cards::QuietLog>(garbled.front()) && countOf<Cards::QuietLog>(garbled) == 1,
                         true, failures);
    SelfTest::expectBool("get help quiet log: nothing typed: no quiet line",
                         countOf<Cards::QuietLog>(cards(&clean, "", nullptr, nullptr, nullptr)) > 0, false, failures);
    // Spaces alone have to count as nothing typed.
    SelfTest::expectBool("get help quiet log: blank typed: no quiet line",
                         countOf<Cards::QuietLog>(cards(&clean, "   ", nullptr, nullptr, nullptr)) > 0, false, failures);
    SelfTest::expectString("get help quiet log: its words", noProblemsLine(),
                           "Your log from the last 7 days shows no known problems.", failures);
    // The Fine card checked above already gives the all-clear, so the same list must hold no
    // QuietLog.
    SelfTest::expectBool("get help quiet log: a how-to already says no problems: no second line",
                         countOf<Cards::QuietLog>(cancel) > 0, false, failures);
    // The settings are passed by address, so they are kept in a local that lasts through the call.
    LiveSettings off = listeningOff();
    auto power = cards(&clean, "I said power and it just typed it", &off, nullptr, nullptr);
    SelfTest::expectBool("get help quiet log: under a settings card too", !power.empty() && is<Cards::QuietLog>(power.back()),
                         true, failures);

    // Comparing the printed lists fixes both the cards and their order: Website first, QuietLog
    // second, nothing else.
    const std::string hebrew = "i cant speak in hebrew";
    SelfTest::expectString("get help website: \"" + hebrew + "\": the website card, then the quiet line",
                           printed(cards(&clean, hebrew, nullptr, nullptr, nullptr)),
                           printed(std::vector<Card>{Cards::Website{}, Cards::QuietLog{}}), failures);
    // A keyword match would give the question an answer of its own, so answerID has to come back
    // empty, which reads as "none" here.
    SelfTest::expectString("get help website: \"" + hebrew + "\": the keywords find nothing (no languages topic)",
                           answerID(hebrew, "power").value_or("none"), "none", failures);
    const WebsiteCardText& website = websiteCardText();
    // Joins the three texts with bars so that a single comparison covers the whole card.
    SelfTest::expectString("get help website: its words", website.kicker + " | " + website.title + " | " + website.body,
                           "Not a setup problem | This one is answered on our website | Get help checks your settings and "
                           "your log for technical problems. Nothing there explains this, so our support page is the better "
                           "place.",
                           failures);
    // The expected address is put together from ProductHosts::website, so a change of host is made
    // there and not in this check.
    SelfTest::expectString("get help website: Get support opens the support page", supportPageURL().absoluteString(),
                           "https://" + std::string(ProductHosts::website) + "/support/", failures);
    // This and the next check mark the border to the website card: a technical question without a
    // finding, or no question at all, must still close with the Share card.
    SelfTest::expectBool("get help website: a technical question with nothing found still gets the log to send",
                         closesWithUnstuckShare(cards(&clean, "it types gibberish", nullptr, nullptr, nullptr)), true, failures);
    SelfTest::expectBool("get help website: nothing typed still gets the log to send",
                         closesWithUnstuckShare(cards(&clean, "", nullptr, nullptr, nullptr)), true, failures);
}

}  // namespace

// Runs the groups in turn and returns the number of failures. Each group adds to the same counter,
// while choiceChecks returns its own count, which is added at the end.
int answerChecks(const std::vector<Case>& cases, const RulesRef& rules) {
    int failures = 0;
    howToQuestions(failures);
    // rules may be null, and the loop would read through it; goldCards handles that case itself.
    if (rules)
        for (const LogCheck::Rule& rule : rules->rules)
            SelfTest::expectBool("get help plain text: " + rule.id, plainTextHolds(rule), true, failures);
    goldCards(cases, rules, failures);
    findingOrder(cases, rules, failures);
    // cleanLog needs a result to work on, so it runs only when goldResult finds one for this case.
    if (auto clean = goldResult(cases, "clean-01-basic", rules)) cleanLog(*clean, failures);
    return failures + choiceChecks(cases, rules);
}

}  // namespace quendra::GetHelp::SelfTestGroups
