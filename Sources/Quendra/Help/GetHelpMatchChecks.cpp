// The question-matcher groups of the log checker's suite: the matcher with small fake
// vectorizers, the bands that turn distances into a guess, keywords before the matcher, a guess
// in the cards, the two phrasing sets of the checkout, and, where a sentence embedding exists,
// the thresholds, scores and speed of matching.
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/GetHelpMatchScore.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Help/HelpGuesses.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <cmath>
#include <set>

namespace quendra::GetHelp::SelfTestGroups {
namespace {

using Hits = std::vector<SentenceMatcher::Hit>;

// No keyword answers this sentence, which keywordsFirst verifies. The card checks rely on that, so
// what they see comes from the guess handed in.
const std::string kStopped = "it stopped working after a couple of weeks";

// Two topics whose words differ enough in their letters for plain letter counts to tell them
// apart. The first has two examples, which the check on the closest example needs.
SentenceMatcher::Exemplars fruit() { return {{"fruit", {"apple banana", "cherry"}}, {"sky", {"blue sky cloud"}}}; }
// There are two layers of optional here: the loader may have no vectorizer to give, and a
// vectorizer may have no vector for a text. This one supplies both.
std::optional<SentenceMatcher::Vectorizer> letterCountLoader() {
    return SentenceMatcher::Vectorizer([](const std::string& text) { return std::optional(letterCounts(text)); });
}
std::optional<SentenceMatcher::Vectorizer> noEmbedding() { return std::nullopt; }
// Every text gets the same vector, so any question matches any example and the matcher always has
// a confident answer. That makes it visible whether the matcher was consulted.
std::optional<SentenceMatcher::Vectorizer> constantLoader() {
    return SentenceMatcher::Vectorizer([](const std::string&) { return std::optional(SentenceMatcher::Vector{1.0, 0.0}); });
}

// No hits and no embedding both become an empty list, so a check that has to tell them apart must
// look at the optional itself.
std::vector<std::string> idsOf(const std::optional<Hits>& hits) {
    std::vector<std::string> ids;
    if (hits)
        for (const auto& hit : *hits) ids.push_back(hit.id);
    return ids;
}

// std::to_chars ignores the locale and writes no terminator, so the string is built from the
// returned end. A value too long for the buffer gives an empty string.
std::string oneDecimal(double value) {
    char buffer[32];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// Runs the matcher on made-up topics and vectors, so these checks give the same outcome with or
// without a real sentence embedding on the computer.
void matcherItself(int& failures) {
    SentenceMatcher fruitMatcher(fruit(), letterCountLoader);
    SelfTest::expectString("sentence matcher: the nearest id first", printedList(idsOf(fruitMatcher.nearest("bananas"))),
                           printedList({"fruit", "sky"}), failures);
    auto cloudy = fruitMatcher.nearest("cloudy sky");
    SelfTest::expectBool("sentence matcher: distances ascend", cloudy && distancesAscend(*cloudy), true, failures);
    // Cherry is the second example of its topic, so a distance of 0 shows that the nearest example
    // counts: an average with "apple banana" would lie above it. The tolerance absorbs rounding in
    // the vector arithmetic.
    auto cherry = fruitMatcher.nearest("cherry");
    SelfTest::expectBool("sentence matcher: the closest example decides (the same sentence: distance 0)",
                         cherry && !cherry->empty() && cherry->front().id == "fruit" && std::abs(cherry->front().distance) < 1e-9,
                         true, failures);
    // Blank input must give an empty list, not nullopt. The -1 keeps the two apart in the failure
    // text, since nullopt means there is no embedding.
    auto blank = fruitMatcher.nearest("  ");
    SelfTest::expectString("sentence matcher: nothing typed, no hits", std::to_string(blank ? static_cast<long>(blank->size()) : -1L),
                           "0", failures);
    SentenceMatcher blind(fruit(), noEmbedding);
    SelfTest::expectBool("sentence matcher: no embedding: nil", !blind.nearest("bananas"), true, failures);
    // A fresh matcher, because the nearest call above may already have made the other one load.
    // Loaded here means the attempt is over, even though it found nothing, so embed has to run
    // before the question is put.
    SentenceMatcher blindToo(fruit(), noEmbedding);
    bool says = blindToo.embed();
    SelfTest::expectBool("sentence matcher: no embedding: prepare says no, and it has loaded",
                         !says && blindToo.loadedIfFree().value_or(false), true, failures);
}

void guessBands(int& failures) {
    // The limits 0.15 and 0.3 are set here, so retuning the app's own thresholds leaves these
    // cases alone.
    auto guess = [](Hits hits) { return describeGuess(decideGuess(hits, 0.15, 0.3)); };
    SelfTest::expectString("get help match: close: confident", guess({{"a", 0.1}, {"b", 0.2}}), "answers a", failures);
    // The nearest hit at 0.2 is past 0.15, so nothing is answered outright, and both 0.2 and 0.25
    // are within 0.3, so both are offered. In the next case 0.5 is beyond 0.3 and drops out.
    SelfTest::expectString("get help match: middle: both near ones suggested", guess({{"a", 0.2}, {"b", 0.25}}),
                           "did you mean a/b", failures);
    SelfTest::expectString("get help match: middle: only the near one", guess({{"a", 0.2}, {"b", 0.5}}), "did you mean a",
                           failures);
    SelfTest::expectString("get help match: far: nothing", guess({{"a", 0.5}, {"b", 0.6}}), "no guess", failures);
    // A missing hit list has to pass through as no guess, since that is what a computer without an
    // embedding hands over.
    SelfTest::expectString("get help match: no embedding: nothing", describeGuess(decideGuess(std::nullopt, 0.15, 0.3)),
                           "no guess", failures);
}

void keywordsFirst(int& failures) {
    // The single topic flat answers whatever it is asked, so any guess in this group proves that
    // the matcher was reached.
    SentenceMatcher flat({{"flat", {"x"}}}, constantLoader);
    auto flatGuess = [&](const std::string& q) { return decideGuess(flat.nearest(q), kConfidentDistance, kSuggestDistance); };
    auto keywords = answerID(kStopped, "power");
    SelfTest::expectString("get help match: keywords find nothing in \"" + kStopped + "\"", keywords.value_or("none"), "none",
                           failures);
    SelfTest::expectBool("get help match: the keywords miss: the matcher answers",
                         !keywords && flatGuess(kStopped) == std::optional<Guess>(Confident{"flat"}), true, failures);
    for (const auto& [question, id] : std::vector<std::pair<std::string, std::string>>{
             {"how do I cancel a dictation", "cancel"},
             {"I said power and it just typed it", "set-listening-off"},
             {"my first words get cut off", "set-mic-missing"}}) {
        // Follows the order of answering: the matcher is called only when answerID finds nothing.
        // For the first row the result reads "cancel no guess"; a keyword miss would read "none
        // answers flat" instead.
        auto answer = answerID(question, "power");
        std::string got = answer.value_or("none") + " " + (answer ? "no guess" : describeGuess(flatGuess(question)));
        SelfTest::expectString("get help match: keywords find " + id + " in \"" + question + "\": not matched", got,
                               id + " no guess", failures);
    }
    // The control for the rows above. It shows the matcher would answer such a question if asked,
    // so their "no guess" comes from the keywords going first and not from a silent matcher.
    SelfTest::expectBool("get help match: red control: the matcher alone answers a keyword question",
                         flatGuess("how do I cancel a dictation").has_value(), true, failures);
}

// Takes the listening-off settings and changes two fields, so the remaining fields stay equal
// between the two states.
LiveSettings listeningOn() {
    LiveSettings live = listeningOff();
    live.powerListening = true;
    live.commandsMustStartWithPower = false;
    return live;
}

// Checks where a guess lands in the card list. The guess is passed in ready-made, so neither an
// embedding nor the thresholds play a part.
void guessInCards(const std::vector<Case>& cases, const RulesRef& rules, int& failures) {
    if (auto clean = goldResult(cases, "clean-01-basic", rules)) {
        LiveSettings on = listeningOn();
        Guess confident = Confident{"cancel"};
        auto list = cards(&*clean, kStopped, &on, &confident, nullptr);
        const auto* howTo = list.empty() ? nullptr : std::get_if<Cards::HowTo>(&list.front());
        // The how-to must have no back step, because a guess leads to it directly and not through
        // a choice.
        SelfTest::expectBool("get help match: confident on a how-to: its card first",
                             howTo && howTo->entry.id == "cancel" && !howTo->back, true, failures);
        Guess suggest = Suggest{{"history", "sounds"}};
        // The expected list is the suggestion card followed by the full list built without a
        // guess. A suggestion may therefore only add a card in front, never drop or reorder the
        // others.
        std::vector<Card> want{Cards::DidYouMean{{"history", "sounds"}}};
        for (const Card& card : cards(&*clean, kStopped, &on, nullptr, nullptr)) want.push_back(card);
        SelfTest::expectString("get help match: Did you mean goes first, the rest as without it",
                               printed(cards(&*clean, kStopped, &on, &suggest, nullptr)), printed(want), failures);
        // Only the listening field differs from the settings above. The guess id set-listening-off
        // and the finding id power-off are two names for the same problem, and the card carries
        // the finding's.
        LiveSettings off = on;
        off.powerListening = false;
        Guess listening = Confident{"set-listening-off"};
        auto offList = cards(&*clean, "it ignores me", &off, &listening, nullptr);
        const auto* setting = offList.empty() ? nullptr : std::get_if<Cards::Setting>(&offList.front());
        SelfTest::expectString("get help match: confident on wake word listening, listening off: its settings card",
                               setting ? setting->finding.id : "none", "power-off", failures);
    }
    if (auto mixed = goldResult(cases, "mixed-ax-and-busy", rules)) {
        Guess busy = Confident{"busy"};
        auto list = cards(&*mixed, kStopped, nullptr, &busy, nullptr);
        const auto* found = list.empty() ? nullptr : std::get_if<Cards::Found>(&list.front());
        SelfTest::expectString("get help match: confident on a problem: its rule's finding first",
                               found ? found->finding.id : "none", "R18", failures);
        // The control for the check above: if the log itself put R18 first, seeing it first would
        // prove nothing about the guess.
        SelfTest::expectBool("get help match: (the log's own order puts another first)",
                             mixed->findings.empty() || mixed->findings.front().id != "R18", true, failures);
    }
}

// Any exception while reading or parsing gives an empty set, so the run goes on and the size
// checks in phrasingSets report it as a count of 0.
std::vector<Phrasing> readPhrasings(const std::filesystem::path& file) {
    try {
        return loadPhrasings(foundation::readFileText(file));
    } catch (...) {
        return {};
    }
}

// Guards the data behind the score. The sizes are pinned, so adding or removing a question in
// either file means changing the number here too.
void phrasingSets(const std::vector<Phrasing>& dev, const std::vector<Phrasing>& heldOut, int& failures) {
    SelfTest::expectString("get help match: the dev set (help-phrasings-dev.json)", std::to_string(dev.size()), "25", failures);
    SelfTest::expectString("get help match: the held-out set (help-phrasings-heldout.json)", std::to_string(heldOut.size()),
                           "110", failures);
    const SentenceMatcher::Exemplars table = exemplars(LogCheck::Rules::builtIn().get());
    // Both the example sentences and the questions go through normalizeQuestion, so a copy that
    // differs only in what it evens out is still found.
    std::set<std::string> known, sentences;
    for (const auto& [id, list] : table) {
        known.insert(id);
        for (const std::string& sentence : list) sentences.insert(normalizeQuestion(sentence));
    }
    std::set<std::string> unknown;
    std::vector<std::string> examples;
    for (const auto* set : {&dev, &heldOut})
        for (const Phrasing& phrasing : *set) {
            // The accepted alternatives are checked as well as the expected topic. The word none
            // marks a question without a topic, so it isn't looked up, and the set lists an
            // unknown id once however many questions use it.
            std::vector<std::string> ids = phrasing.also;
            ids.push_back(phrasing.expect);
            for (const std::string& id : ids)
                if (id != "none" && !known.count(id)) unknown.insert(id);
            if (sentences.count(normalizeQuestion(phrasing.q))) examples.push_back(phrasing.q);
        }
    SelfTest::expectString("get help match: every topic the sets use has example sentences",
                           printedList({unknown.begin(), unknown.end()}), "[]", failures);
    std::vector<std::string> empty;
    for (const auto& [id, list] : table)
        if (list.empty()) empty.push_back(id);
    SelfTest::expectString("get help match: every topic has an example", printedList(empty), "[]", failures);
    // A question that is also an example sentence would match itself at distance 0 and make the
    // score look better than the matching is.
    SelfTest::expectString("get help match: no dev or held-out question is an example sentence", printedList(examples), "[]",
                           failures);
}

void withoutEmbedding(const std::vector<Case>& cases, const RulesRef& rules, const std::vector<Phrasing>& all, int& failures) {
    // The shared matcher stays loaded for the rest of the process once the embedding step below
    // has run (a repeated run of the suite), so answering must leave it as it found it.
    const bool loadedBefore = SentenceMatcher::shared().loadedIfFree().value_or(false);
    // Uses a matcher of its own with no vectorizer, because asking the shared one could load it
    // and spoil the last check here.
    SentenceMatcher blind(exemplars(rules.get()), noEmbedding);
    auto clean = goldResult(cases, "clean-01-basic", rules);
    LiveSettings on = listeningOn();
    size_t same = 0;
    for (const Phrasing& phrasing : all) {
        std::optional<Guess> guess;
        // Without an embedding nearest gives nullopt and decideGuess gives no guess, so given
        // stays null even for the questions the keywords miss.
        if (!answerID(phrasing.q, "power")) guess = decideGuess(blind.nearest(phrasing.q), kConfidentDistance, kSuggestDistance);
        const Guess* given = guess ? &*guess : nullptr;
        const LogCheck::Result* result = clean ? &*clean : nullptr;
        // Each question is answered twice with the guess and twice without: once with the log and
        // live settings, once with neither. It counts as unchanged only if both pairs of card
        // lists are equal.
        bool unchanged = cards(result, phrasing.q, &on, given, nullptr) == cards(result, phrasing.q, &on, nullptr, nullptr) &&
                         cards(nullptr, phrasing.q, nullptr, given, nullptr) == cards(nullptr, phrasing.q, nullptr, nullptr, nullptr);
        if (unchanged) ++same;
    }
    SelfTest::expectString("get help match: no embedding: all " + std::to_string(all.size()) +
                               " questions answered exactly as keywords only",
                           std::to_string(same), std::to_string(all.size()), failures);
    SelfTest::expectBool("get help match: answering didn't load the embedding",
                         SentenceMatcher::shared().loadedIfFree().value_or(false), loadedBefore, failures);
}

}  // namespace

// The order matters: withoutEmbedding checks that answering leaves the shared matcher unloaded if
// it was so before, so it has to run ahead of the embed call below, which loads it. The result is
// the number of failures from all groups.
int matchChecks(const std::vector<Case>& cases, const RulesRef& rules, const std::filesystem::path& checkout) {
    int failures = 0;
    matcherItself(failures);
    guessBands(failures);
    keywordsFirst(failures);
    guessInCards(cases, rules, failures);
    const auto folder = checkout / "tools/support-preview";
    std::vector<Phrasing> dev = readPhrasings(folder / "help-phrasings-dev.json");
    std::vector<Phrasing> heldOut = readPhrasings(folder / "help-phrasings-heldout.json");
    phrasingSets(dev, heldOut, failures);
    // The dev questions come first, then the held-out ones: 25 and 110 make 135 when both files
    // have their pinned sizes.
    std::vector<Phrasing> all = dev;
    all.insert(all.end(), heldOut.begin(), heldOut.end());
    withoutEmbedding(cases, rules, all, failures);

    SentenceMatcher& shared = SentenceMatcher::shared();
    // The steady clock can't jump when the system time is changed, so the difference is a real
    // duration.
    auto started = std::chrono::steady_clock::now();
    bool present = shared.embed();
    double loadMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    size_t sentences = 0;
    for (const auto& [id, list] : shared.exemplars()) sentences += list.size();
    // A load time only where something loaded: an absent embedding's time is noise, and the run
    // must print the same twice.
    SelfTest::print("get help match: sentence embedding " +
                    (present ? "loaded in " + oneDecimal(loadMs) + " ms" : std::string("NOT AVAILABLE on this computer")) +
                    " (" + std::to_string(sentences) + " example sentences, " +
                    std::to_string(shared.exemplars().size()) + " topics)\n");
    // A computer without an embedding is not a failure. The score is skipped with a printed note,
    // and the failures counted so far are still returned.
    if (!present) {
        SelfTest::print("skip get help match score: no sentence embedding here (Get help answers with keywords only)\n");
        return failures;
    }
    return failures + matchScore(shared, dev, heldOut, loadMs);
}

}  // namespace quendra::GetHelp::SelfTestGroups
