/*
 * Turns a question, a log check result, the live settings and a guess into an ordered list of
 * answer cards. It first settles on at most one direct answer, then places settings problems and
 * ranked log findings around it, and closes with a fallback card when little or nothing was found.
 * The log result, settings, guess and picks come as pointers, and null means that source is
 * absent. The card list can also be printed as compact text built from ids and titles.
 */
#include "Sources/Quendra/Help/AnswerCards.hpp"

#include "Platform/Foundation/Overloaded.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Help/AnswerIds.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include <algorithm>

namespace quendra::GetHelp {
namespace {

// The separator goes before each item but the first, so an empty list prints as "[]".
std::string idList(const std::vector<LogCheck::Finding>& findings) {
    std::string text = "[";
    for (size_t i = 0; i < findings.size(); ++i) text += (i ? ", " : "") + findings[i].id;
    return text + "]";
}

std::string textList(const std::vector<std::string>& texts) {
    std::string text = "[";
    for (size_t i = 0; i < texts.size(); ++i) text += (i ? ", " : "") + texts[i];
    return text + "]";
}

// Quotes mark a real kicker, so the bare word nil can only mean that there is none.
std::string backText(const std::optional<std::string>& back) { return back ? "\"" + *back + "\"" : "nil"; }

// Gives a pointer into the built-in entries, or null for an unknown id, which callers must check.
const HowTo* entryWithID(std::string_view id) {
    for (const HowTo& entry : entries())
        if (entry.id == id) return &entry;
    return nullptr;
}

// A question of nothing but whitespace counts as not asked.
bool asked(std::string_view question) { return !unicode::trimmedWhitespace(question).empty(); }

}  // namespace

// The visit needs a lambda for every kind in Card, so a new kind does not compile until it has a
// printed form here.
std::string printed(const Card& card) {
    return std::visit(
        foundation::Overloaded{
            [](const Cards::HowTo& c) { return "howTo(" + c.entry.id + ", back: " + backText(c.back) + ")"; },
            [](const Cards::Choice& c) { return "choice(" + c.choice.id + ", back: " + backText(c.back) + ")"; },
            [](const Cards::ChoiceCard& c) { return "choiceCard(\"" + c.card.title + "\", back: " + backText(c.back) + ")"; },
            [](const Cards::Found& c) {
                return "found(" + c.finding.id + ", others: " + idList(c.others) + ", info: " + idList(c.info) + ")";
            },
            [](const Cards::Share& c) { return std::string("share(stuck: ") + (c.stuck ? "true" : "false") + ")"; },
            [](const Cards::Setting& c) { return "setting(" + c.finding.id + ")"; },
            [](const Cards::AlsoInLog& c) { return "alsoInLog(" + idList(c.findings) + ")"; },
            [](const Cards::DidYouMean& c) { return "didYouMean(" + textList(c.ids) + ")"; },
            [](const Cards::Website&) { return std::string("website"); },
            [](const Cards::Fine&) { return std::string("fine"); },
            [](const Cards::NoLog&) { return std::string("noLog"); },
            [](const Cards::QuietLog&) { return std::string("quietLog"); },
        },
        card);
}

std::string printed(const std::vector<Card>& cards) {
    std::string text = "[";
    for (size_t i = 0; i < cards.size(); ++i) text += (i ? ", " : "") + printed(cards[i]);
    return text + "]";
}

// logAnswer looks for each phrase with a space before it but none after, so an entry matches as
// the beginning of a word: a question with "microphone" scores for both "mic" and "microphone".
// Phrases must be spelled as matchText leaves the question.
const std::vector<std::pair<std::string, std::vector<std::string>>>& ruleKeywords() {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> table = {
        {"R1", {"mic", "microphone", "permission", "allowed", "hear", "nothing happens", "no sound", "denied"}},
        {"R2", {"mic", "microphone", "open", "start", "error", "nothing happens", "hear"}},
        {"R3", {"mic", "microphone", "silence", "silent", "missing", "nothing", "hear", "empty"}},
        {"R4", {"mic", "microphone", "audio", "missing", "nothing", "hear", "empty"}},
        {"R5", {"key", "hotkey", "press", "nothing happens", "accessibility", "paste", "type", "appear", "text", "clipboard",
                "copied"}},
        {"R6", {"key", "hotkey", "press", "update", "updated", "nothing happens", "accessibility", "paste", "appear", "text"}},
        {"R7", {"mic", "microphone", "setup", "permission", "hear", "nothing happens"}},
        {"R8", {"model", "download", "load", "speech", "nothing happens", "gibberish"}},
        {"R13", {"update", "updated", "install", "version"}},
        {"R14", {"login", "startup", "start", "boot"}},
        {"R16", {"quiet", "missing", "words", "gibberish", "wrong", "nonsense", "short", "hear", "garbled", "nothing"}},
        {"R17", {"bluetooth", "airpods", "headset", "headphones", "missing", "first words", "cut off", "start", "slow"}},
        {"R18", {"key", "hotkey", "press", "ignored", "busy", "nothing happens", "sometimes"}},
        {"R19", {"hands-free", "hands free", "appear", "text", "paste", "kept", "typed"}},
        {"R20", {"focus", "app", "window", "appear", "text", "wrong place", "paste"}},
        {"R21", {"sound", "beep", "chime", "silent"}},
        {"R22", {"key", "hotkey", "press", "nothing happens", "never", "works"}},
    };
    return table;
}

// Null when the rule has no row, as for "R9"; such a finding gains nothing from keywords. The
// pointer stays valid because the table is static.
const std::vector<std::string>* keywordsOfRule(std::string_view ruleID) {
    for (const auto& [id, words] : ruleKeywords())
        if (id == ruleID) return &words;
    return nullptr;
}

// Walks from choice to choice, one pick per step, until an option ends in a card, leads nowhere,
// or the picks run out. With no picks the start choice comes back with no back text.
Card followPicks(const Choice& start, const std::vector<int>& picks) {
    Choice current = start;
    std::optional<std::string> back;
    for (int pick : picks) {
        // A pick outside the options ends the walk at the choice reached so far.
        if (pick < 0 || static_cast<size_t>(pick) >= current.options.size()) break;
        const Option& option = current.options[static_cast<size_t>(pick)];
        // A further choice takes precedence over a how-to or a card. If its id is unknown, the
        // option's other targets are still tried.
        if (option.next) {
            if (auto next = choice(*option.next)) {
                // The kicker must be taken before current is replaced. The replacement also ends
                // the life of the option reference, so the loop goes straight on to the next pick.
                back = current.kicker;
                current = *next;
                continue;
            }
        }
        // A found entry ends the walk and any picks left are ignored; an unknown id falls through
        // to the option's card.
        if (option.howTo)
            if (const HowTo* entry = entryWithID(*option.howTo)) return Cards::HowTo{*entry, current.kicker};
        if (option.card) return Cards::ChoiceCard{*option.card, current.kicker};
        break;
    }
    return Cards::Choice{current, back};
}

// Only the order changes: findings that score 0 are kept, at the end.
std::vector<LogCheck::Finding> logAnswer(const LogCheck::Result& result, std::string_view question,
                                         const std::vector<std::string>& relatedRuleIDs) {
    const std::string normalized = matchText(question);
    const bool wasAsked = asked(question);
    std::vector<std::pair<int, const LogCheck::Finding*>> scored;
    for (const LogCheck::Finding& finding : result.findings) {
        // The longest keyword row has 11 entries, so a related rule at 1000 always ranks above an
        // unrelated one, and keywords only decide the order within each group.
        int score = std::find(relatedRuleIDs.begin(), relatedRuleIDs.end(), finding.id) != relatedRuleIDs.end() ? 1000 : 0;
        if (wasAsked)
            if (const auto* words = keywordsOfRule(finding.id))
                for (const std::string& word : *words)
                    if (normalized.find(" " + word) != std::string::npos) ++score;
        scored.emplace_back(score, &finding);
    }
    // Equal scores keep the order of the log result, so a blank question with no related rules
    // returns the findings unchanged.
    std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<LogCheck::Finding> ranked;
    for (const auto& [score, finding] : scored) ranked.push_back(*finding);
    return ranked;
}

Plain plain(const LogCheck::Finding& finding, const LogCheck::Rules* rules) {
    // Without rules, or for an id they do not know, the finding's own text is used. The reason and
    // the steps fall back separately, so a rule with only a short reason still shows the finding's
    // steps.
    std::optional<LogCheck::Rule> rule = rules ? rules->rule(finding.id) : std::nullopt;
    Plain out;
    out.why = rule && !rule->shortAdvice.why.empty() ? rule->shortAdvice.why : finding.why;
    out.steps = rule && !rule->shortAdvice.steps.empty() ? rule->shortAdvice.steps : finding.steps;
    if (out.steps.size() > 3) out.steps.resize(3);
    if (rule) out.action = rule->shortAdvice.action;
    return out;
}

std::vector<Card> cards(const LogCheck::Result* result, std::string_view question, const LiveSettings* live,
                        const Guess* guess, const std::vector<int>* picks) {
    // Null both when there is no guess and when the guess is a list of suggestions.
    const Confident* confident = guess ? std::get_if<Confident>(guess) : nullptr;

    std::optional<Card> answer;
    if (auto matched = matchChoice(question)) {
        // Picks passed in replace those read from the question, even when they are an empty list,
        // which shows the matched choice itself.
        answer = followPicks(matched->choice, picks ? *picks : matched->picks);
    } else if (auto entry = scoreEntries(question)) {
        answer = Cards::HowTo{*entry, std::nullopt};
    } else if (confident) {
        // The guess is used only when neither a choice nor a scored entry matched. An unknown id
        // gives no answer, yet the guess still steers the settings topic, the related rules and
        // the closing card below.
        if (const HowTo* entry = entryWithID(confident->id)) answer = Cards::HowTo{*entry, std::nullopt};
    }

    std::vector<SettingsFinding> problems;
    if (live) problems = settingsFindings(*live, question, confident ? answerTopic(confident->id) : std::nullopt);
    const std::vector<std::string> related = confident ? relatedRules(confident->id) : std::vector<std::string>{};
    const bool wasAsked = asked(question);

    std::vector<Card> list;
    if (!problems.empty()) {
        // Settings problems come before the answer, and the log findings shrink to a single card
        // at the end.
        for (const SettingsFinding& finding : problems) list.push_back(Cards::Setting{finding});
        if (answer) list.push_back(*answer);
        if (result) {
            auto ranked = logAnswer(*result, question, related);
            if (!ranked.empty()) list.push_back(Cards::AlsoInLog{std::move(ranked)});
        }
    } else if (!result) {
        // With no log result the answer stands alone, and the card about the missing log appears
        // only when there is no answer.
        if (answer) list.push_back(*answer);
        else list.push_back(Cards::NoLog{});
    } else {
        auto ranked = logAnswer(*result, question, related);
        if (answer) list.push_back(*answer);
        if (!ranked.empty()) {
            // The best ranked finding leads and the rest follow in rank order: R5, R1, R3 gives R5
            // with others R1 and R3. The list is known not to be empty here.
            Cards::Found found{ranked.front(), {ranked.begin() + 1, ranked.end()}, result->info};
            list.push_back(std::move(found));
        } else if (answer && std::holds_alternative<Cards::HowTo>(*answer)) {
            // Only a how-to gets this closing card; a choice, or a card reached through one, is
            // left without it.
            list.push_back(Cards::Fine{});
        } else if (!answer) {
            // The website is offered for a real question that neither a confident guess nor a
            // settings topic covers. Anything else, a blank question included, gets the share
            // card.
            bool website = wasAsked && !confident && settingsTopic(question, live ? live->wakePhrase : "power").empty();
            if (website) list.push_back(Cards::Website{});
            else list.push_back(Cards::Share{false});
        }
    }

    // Keeps two cards from both saying that the log is clean: a how-to over an empty log ends in
    // "fine", while a choice with verdict "none" ends in "quietLog".
    bool hasFine = std::any_of(list.begin(), list.end(), [](const Card& c) { return std::holds_alternative<Cards::Fine>(c); });
    if (wasAsked && result && result->verdict == "none" && result->findings.empty() && !hasFine)
        list.push_back(Cards::QuietLog{});
    // Done last so that the suggestions stand ahead of everything, settings problems included. An
    // empty suggestion list adds no card.
    if (guess)
        if (const Suggest* suggest = std::get_if<Suggest>(guess); suggest && !suggest->ids.empty())
            list.insert(list.begin(), Cards::DidYouMean{suggest->ids});
    return list;
}

}  // namespace quendra::GetHelp
