/*
 * Runs the log checker's self test with Get Help's groups plugged in and supplies the helpers for
 * such groups. One group is here: it compares the number of answers written in the built-in text
 * with the number loaded. The helpers turn cards, guesses and matcher hits into short texts that
 * compare as strings, look up gold cases and find choice options that lead nowhere.
 */
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quendra::GetHelp {

bool logCheckSuite() {
    LogCheck::HelpGroups groups;
    groups.answersInsideApp = SelfTestGroups::answersInsideApp;
    groups.settingsCards = SelfTestGroups::settingsCardChecks;
    groups.answersText = builtInAnswersText();
    groups.answers = SelfTestGroups::answerChecks;
    groups.matching = SelfTestGroups::matchChecks;
    return LogCheck::selfTest(groups);
}

namespace SelfTestGroups {
namespace {

std::string backOf(const std::optional<std::string>& back) { return back.value_or("none"); }

// 0.5 becomes 0.50 whatever the locale. A number too long for the buffer gives an empty text, not
// a cut one.
std::string twoDecimals(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

}  // namespace

// Counts the raw entries apart from the loader, so an entry lost in loading shows up: with 12
// written and 11 loaded, 11 is compared with 12.
int answersInsideApp() {
    int failures = 0;
    // With exceptions off, broken JSON gives a discarded value, which is no object and so counts
    // as 0 entries.
    auto document = nlohmann::json::parse(builtInAnswersText(), nullptr, false);
    size_t written = document.is_object() && document.contains("entries") && document["entries"].is_array()
                         ? document["entries"].size()
                         : 0;
    SelfTest::expectString("log check: how-to answers inside the app", std::to_string(entries().size()),
                           std::to_string(written), failures);
    return failures;
}

// An option with keys prints as label / keys, so a choice may read: choice KICKER [First / Esc;
// Second] back none. Card kinds without a form here fall back to `printed`.
std::string describeCard(const std::optional<Card>& card) {
    if (!card) return "none";
    if (const auto* howTo = std::get_if<Cards::HowTo>(&*card)) return "how-to " + howTo->entry.id + " back " + backOf(howTo->back);
    if (const auto* fixed = std::get_if<Cards::ChoiceCard>(&*card))
        return "card " + fixed->card.kicker + " | " + fixed->card.title + " | " + fixed->card.body + " | support " +
               (fixed->card.support.value_or(false) ? "true" : "false") + " back " + backOf(fixed->back);
    if (const auto* question = std::get_if<Cards::Choice>(&*card)) {
        std::string options;
        for (const Option& option : question->choice.options)
            options += (options.empty() ? "" : "; ") + option.label + (option.keys ? " / " + *option.keys : "");
        return "choice " + question->choice.kicker + " [" + options + "] back " + backOf(question->back);
    }
    return printed(*card);
}

// An empty card list gives nothing, which describeCard prints as none.
std::optional<Card> firstCard(const LogCheck::Result* result, const std::string& question, const std::vector<int>* picks) {
    std::vector<Card> list = cards(result, question, nullptr, nullptr, picks);
    return list.empty() ? std::nullopt : std::optional<Card>(list.front());
}

// An option must lead to exactly one place: another choice, a how-to answer or its own card. A
// name that finds nothing adds no place, so an option with only an unknown `next` counts 0 and is
// broken; a valid `next` beside a card counts 2 and is broken too.
bool optionIsBroken(const Option& option) {
    int places = 0;
    if (option.next && choice(*option.next)) ++places;
    if (option.howTo && std::any_of(entries().begin(), entries().end(), [&](const HowTo& e) { return e.id == *option.howTo; }))
        ++places;
    if (option.card) ++places;
    return places != 1;
}

std::vector<std::string> brokenOptions(const std::vector<Choice>& list) {
    std::vector<std::string> broken;
    for (const Choice& each : list)
        for (const Option& option : each.options)
            if (optionIsBroken(option)) broken.push_back(each.id + ": " + option.label);
    return broken;
}

std::vector<std::string> findingIDs(const std::vector<LogCheck::Finding>& findings) {
    std::vector<std::string> ids;
    for (const auto& finding : findings) ids.push_back(finding.id);
    return ids;
}

std::vector<std::string> choiceIDs(const std::vector<Choice>& list) {
    std::vector<std::string> ids;
    for (const Choice& each : list) ids.push_back(each.id);
    return ids;
}

// The result has 26 counts, a to z: "Abba!" gives 2 for a, 2 for b and 0 elsewhere. Other
// characters are skipped.
std::vector<double> letterCounts(const std::string& text) {
    std::vector<double> counts(26, 0.0);
    for (char c : unicode::lowercased(text))
        if (c >= 'a' && c <= 'z') counts[static_cast<size_t>(c - 'a')] += 1;
    return counts;
}

// Takes the nearest rank and does not average neighbours; the values must already ascend. With 10
// values, 0.95 gives ceil(9.5) = 10, the last value, and 0.5 gives the fifth.
double percentile(const std::vector<double>& sorted, double fraction) {
    if (sorted.empty()) return 0;
    double position = std::ceil(fraction * static_cast<double>(sorted.size()));
    // Clamping before the cast keeps the rank between 1 and the size, so a fraction of 0 gives the
    // first value.
    size_t index = static_cast<size_t>(std::clamp(position, 1.0, static_cast<double>(sorted.size())));
    return sorted[index - 1];
}

// Equal distances pass, and so does a list of none or one.
bool distancesAscend(const std::vector<SentenceMatcher::Hit>& hits) {
    return std::is_sorted(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
}

// Shows the first three hits at most, such as "cancel 0.12, hotkey 0.40"; no hits give an empty
// text.
std::string describeHits(const std::vector<SentenceMatcher::Hit>& hits) {
    std::string text;
    for (size_t i = 0; i < std::min<size_t>(3, hits.size()); ++i)
        text += (i ? ", " : "") + hits[i].id + " " + twoDecimals(hits[i].distance);
    return text;
}

std::string describeGuess(const std::optional<Guess>& guess) {
    if (!guess) return "no guess";
    if (const auto* confident = std::get_if<Confident>(&*guess)) return "answers " + confident->id;
    std::string ids;
    for (const std::string& id : std::get<Suggest>(*guess).ids) ids += (ids.empty() ? "" : "/") + id;
    return "did you mean " + ids;
}

std::string printedList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) text += (i ? ", \"" : "\"") + items[i] + "\"";
    return text + "]";
}

// The pointer leads into `cases`, so it holds only while that list lives unchanged; it is null
// when no case has the name.
const Case* goldCase(const std::vector<Case>& cases, const std::string& name) {
    auto found = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.name == name; });
    return found == cases.end() ? nullptr : &*found;
}

std::optional<LogCheck::Result> goldResult(const std::vector<Case>& cases, const std::string& name, const RulesRef& rules) {
    const Case* gold = goldCase(cases, name);
    // An unknown name, missing rules and a text that is not a log all give nothing, so the caller
    // cannot tell them apart.
    if (!gold || !rules) return std::nullopt;
    LogCheck::Result result = LogCheck::check(gold->text, rules);
    if (result.verdict == "not-a-log") return std::nullopt;
    return result;
}

LiveSettings listeningOff() {
    LiveSettings live;
    live.powerListening = false;
    // Lower-cased from the word's display form, so the phrase follows whatever command word is
    // set.
    live.wakePhrase = unicode::lowercased(commandWordDisplay(CommandWord::current()));
    live.mic = "AirPods Pro";
    live.accessibility = true;
    live.model = LiveSettings::Model::ready;
    live.playSounds = true;
    return live;
}

}  // namespace SelfTestGroups
}  // namespace quendra::GetHelp
