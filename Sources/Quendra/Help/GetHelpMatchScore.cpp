/*
 * Measures how much sentence matching adds to the keyword answers. Dev questions that the keywords
 * miss are matched first, and their hits yield the thresholds. Those thresholds then decide the
 * guesses for the held-out questions, which are tallied twice, by keywords alone and by keywords
 * with matching. Every timed query from both passes goes into one list, from which the latency
 * figures and the speed check are taken.
 */
#include "Sources/Quendra/Help/GetHelpMatchScore.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Help/GetHelpSelfTest.hpp"
#include "Sources/Quendra/Help/HelpGuesses.hpp"

#include <algorithm>
#include <chrono>
#include <charconv>

namespace quendra::GetHelp::SelfTestGroups {
namespace {

// The buffer holds 48 characters; a value that needs more, such as 1e60 written out in full, gives
// an empty string.
std::string fixed(double value, int decimals) {
    char buffer[48];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

// Without a format std::to_chars writes the fewest digits that read back as the same double, so
// 0.5 prints as 0.5 and not as 0.500000.
std::string shortest(double value) {
    char buffer[48];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

bool counts(const Phrasing& phrasing, const std::string& id) {
    return id == phrasing.expect || std::find(phrasing.also.begin(), phrasing.also.end(), id) != phrasing.also.end();
}

std::string joined(const std::vector<std::string>& ids, const char* separator) {
    std::string text;
    for (const std::string& id : ids) text += (text.empty() ? "" : separator) + id;
    return text;
}

std::string n(int value) { return std::to_string(value); }

}  // namespace

// For questions with a topic, right, wrongAnswer and noAnswer add up to the number of questions.
// The two did-you-mean counters only split up part of noAnswer. Questions that expect none are
// kept apart, and one that gets neither an answer nor an offer leaves no trace, which is the
// wanted outcome.
void MatchTally::add(const Phrasing& phrasing, const std::optional<std::string>& answer,
                     const std::vector<std::string>& suggested) {
    if (phrasing.expect == "none") {
        if (answer) ++noneAnswered;
        else if (!suggested.empty()) ++noneOffered;
        return;
    }
    if (answer) {
        // The conditional yields the counter itself, not a copy, so the increment lands in the
        // chosen field.
        ++(counts(phrasing, *answer) ? right : wrongAnswer);
        return;
    }
    ++noAnswer;
    // One acceptable id among those offered is enough: expecting cancel, an offer of history and
    // cancel counts as right.
    if (!suggested.empty())
        ++(std::any_of(suggested.begin(), suggested.end(), [&](const std::string& id) { return counts(phrasing, id); })
               ? didYouMeanRight
               : didYouMeanWrong);
}

// The time is recorded even when there is no hit list, and nullopt becomes an empty list for the
// caller.
std::vector<SentenceMatcher::Hit> timedNearest(SentenceMatcher& matcher, const std::string& question, std::vector<double>& times) {
    auto before = std::chrono::steady_clock::now();
    auto hits = matcher.nearest(question);
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count());
    return hits.value_or(std::vector<SentenceMatcher::Hit>{});
}

// Expects a matcher that has already loaded, as its load time comes in separately and would
// otherwise end up in the first query's time.
int matchScore(SentenceMatcher& matcher, const std::vector<Phrasing>& dev, const std::vector<Phrasing>& heldOut, double loadMs) {
    int failures = 0;
    std::vector<double> times;
    std::vector<ScoredPhrasing> rows;
    for (const Phrasing& phrasing : dev) {
        // The matcher is never asked about a question the keywords answer, so such questions must
        // not influence the thresholds.
        if (answerID(phrasing.q, "power")) continue;
        rows.push_back({phrasing, timedNearest(matcher, phrasing.q, times)});
        SelfTest::print("dev: " + phrasing.q + " | expect " + phrasing.expect + " | " + describeHits(rows.back().hits) + "\n");
    }
    Thresholds tuned = tuneThresholds(rows);
    SelfTest::print("get help match: thresholds from the dev set (" + std::to_string(rows.size()) + " of " +
                    std::to_string(dev.size()) + " questions the keywords miss): confident <= " + fixed(tuned.confident, 2) +
                    ", suggest <= " + fixed(tuned.suggest, 2) + " (dev score " + shortest(tuned.score) + ")\n");
    // Compared as text with two decimals, so smaller differences don't count. Changing the dev set
    // or the examples can move the tuned values, and the app's constants then have to follow.
    SelfTest::expectString("get help match: the app's thresholds are the dev set's",
                           fixed(kConfidentDistance, 2) + " " + fixed(kSuggestDistance, 2),
                           fixed(tuned.confident, 2) + " " + fixed(tuned.suggest, 2), failures);

    MatchTally keywordsOnly, withMatching;
    int withTopic = 0, misses = 0;
    const int total = static_cast<int>(heldOut.size());
    for (const Phrasing& phrasing : heldOut) {
        if (phrasing.expect != "none") ++withTopic;
        auto keywords = answerID(phrasing.q, "power");
        // Held-out questions are timed and their hits printed even when the keywords answer. Only
        // the keyword misses get a guess.
        auto hits = timedNearest(matcher, phrasing.q, times);
        std::optional<Guess> guess;
        if (!keywords) {
            ++misses;
            guess = decideGuess(hits, tuned.confident, tuned.suggest);
        }
        keywordsOnly.add(phrasing, keywords, {});
        std::optional<std::string> answer = keywords;
        std::vector<std::string> suggested;
        // A confident guess counts as an answer, while a suggestion is only an offer and leaves
        // the answer empty for the tally.
        if (!answer && guess) {
            if (const auto* confident = std::get_if<Confident>(&*guess)) answer = confident->id;
            else suggested = std::get<Suggest>(*guess).ids;
        }
        withMatching.add(phrasing, answer, suggested);
        std::vector<std::string> expected{phrasing.expect};
        expected.insert(expected.end(), phrasing.also.begin(), phrasing.also.end());
        SelfTest::print("held-out: " + phrasing.q + " | expect " + joined(expected, "/") + " | keywords " +
                        keywords.value_or("-") + " | match " +
                        (keywords ? std::string("(not asked)") : guess ? describeGuess(guess) : std::string("-")) + " | " +
                        describeHits(hits) + "\n");
    }
    const int none = total - withTopic;
    SelfTest::print("get help match score: held-out " + n(total) + " (" + n(withTopic) + " with a topic, " + n(none) +
                    " none); the keywords miss " + n(misses) + "\n");
    SelfTest::print("get help match score: keywords only:       right " + n(keywordsOnly.right) + "/" + n(withTopic) +
                    ", wrong answer " + n(keywordsOnly.wrongAnswer) + ", no answer " + n(keywordsOnly.noAnswer) +
                    "; none answered " + n(keywordsOnly.noneAnswered) + "/" + n(none) + "\n");
    SelfTest::print("get help match score: keywords + matching: right " + n(withMatching.right) + "/" + n(withTopic) +
                    ", wrong answer " + n(withMatching.wrongAnswer) + ", no answer " + n(withMatching.noAnswer) +
                    " (did you mean holds the right one " + n(withMatching.didYouMeanRight) + ", offers only wrong ones " +
                    n(withMatching.didYouMeanWrong) + "); none answered " + n(withMatching.noneAnswered) + "/" + n(none) +
                    ", none offered a did you mean " + n(withMatching.noneOffered) + "/" + n(none) + "\n");
    // The maximum below is read from the end of the list, so the times have to be sorted first.
    std::sort(times.begin(), times.end());
    double p95 = percentile(times, 0.95);
    SelfTest::print("get help match latency: load " + fixed(loadMs, 1) + " ms; per query (n=" + std::to_string(times.size()) +
                    ") p50 " + fixed(percentile(times, 0.5), 2) + " ms, p95 " + fixed(p95, 2) + " ms, max " +
                    fixed(times.empty() ? 0 : times.back(), 2) + " ms\n");
    SelfTest::expectBool("get help match: per query p95 at most 50 ms", p95 <= 50, true, failures);
    return failures;
}

}  // namespace quendra::GetHelp::SelfTestGroups
