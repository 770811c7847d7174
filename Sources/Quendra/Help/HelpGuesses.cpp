/*
 * Turns sentence distances into a guess and searches for the two thresholds whose guesses score
 * best over a set of phrasings. decideGuess and the scoring share one suggestion rule, so tuning
 * rates the same cut-offs that a guess applies; both take the hits as sorted nearest first.
 * answerID stands apart from this: it uses keyword patterns and settings topics, with no
 * distances.
 */
#include "Sources/Quendra/Help/HelpGuesses.hpp"

#include "Sources/Quendra/Help/AnswerIds.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

namespace quendra::GetHelp {
namespace {

bool counts(const Phrasing& phrasing, const std::string& id) {
    return id == phrasing.expect || std::find(phrasing.also.begin(), phrasing.also.end(), id) != phrasing.also.end();
}

// Only the first two hits are looked at: with `suggest` 0.5, distances 0.40, 0.48 and 0.49 give
// the first two ids.
std::vector<std::string> suggestions(const std::vector<SentenceMatcher::Hit>& hits, double suggest) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < std::min<size_t>(2, hits.size()); ++i)
        if (hits[i].distance <= suggest) ids.push_back(hits[i].id);
    return ids;
}

// A confident guess is worth 2 when right and -3 when wrong; a suggestion is worth 1 if either
// offered id counts, else -0.5. Where "none" is expected, silence scores 0 and a guess of either
// kind loses points. With distances 0.30 and 0.45, thresholds 0.35 and 0.50 judge the first id
// alone, while 0.25 and 0.50 offer both.
double points(const ScoredPhrasing& row, double confident, double suggest) {
    if (row.hits.empty()) return 0;
    const Phrasing& phrasing = row.phrasing;
    if (row.hits.front().distance <= confident)
        return phrasing.expect != "none" && counts(phrasing, row.hits.front().id) ? 2 : -3;
    std::vector<std::string> offered = suggestions(row.hits, suggest);
    if (offered.empty()) return 0;
    if (phrasing.expect == "none") return -0.5;
    return std::any_of(offered.begin(), offered.end(), [&](const std::string& id) { return counts(phrasing, id); }) ? 1 : -0.5;
}

}  // namespace

std::optional<Guess> decideGuess(const std::optional<std::vector<SentenceMatcher::Hit>>& hits, double confident,
                                 double suggest) {
    if (!hits || hits->empty()) return std::nullopt;
    if (hits->front().distance <= confident) return Confident{hits->front().id};
    std::vector<std::string> ids = suggestions(*hits, suggest);
    if (ids.empty()) return std::nullopt;
    return Suggest{ids};
}

Thresholds tuneThresholds(const std::vector<ScoredPhrasing>& scored) {
    Thresholds best{0, 0, -std::numeric_limits<double>::infinity()};
    // `j` starts at `i`, so the suggest threshold is never below the confident one. The score to
    // beat starts at minus infinity, so the first pair is taken even when its score is negative.
    for (int i = 0; i <= 150; ++i)
        for (int j = i; j <= 150; ++j) {
            // Dividing whole numbers keeps rounding errors from adding up, as they would when
            // stepping a double by 0.01.
            double a = i / 100.0, b = j / 100.0, score = 0;
            for (const ScoredPhrasing& row : scored) score += points(row, a, b);
            if (score > best.score + 1e-9) best = {a, b, score};
        }
    return best;
}

std::vector<Phrasing> loadPhrasings(std::string_view bytes) {
    using nlohmann::json;
    json document = json::parse(bytes, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return {};
    auto cases = document.find("cases");
    if (cases == document.end() || !cases->is_array()) return {};
    // One case that is no object empties the whole result, whereas an object without a text `q` or
    // `expect` is merely skipped below.
    if (!std::all_of(cases->begin(), cases->end(), [](const json& item) { return item.is_object(); })) return {};
    std::vector<Phrasing> phrasings;
    for (const json& item : *cases) {
        auto q = item.find("q");
        auto expect = item.find("expect");
        if (q == item.end() || !q->is_string() || expect == item.end() || !expect->is_string()) continue;
        Phrasing phrasing{q->get<std::string>(), expect->get<std::string>(), {}};
        auto also = item.find("also");
        // `also` is taken whole or not at all: one item that is no string leaves it empty, but the
        // phrasing stays.
        if (also != item.end() && also->is_array() &&
            std::all_of(also->begin(), also->end(), [](const json& id) { return id.is_string(); }))
            for (const json& id : *also) phrasing.also.push_back(id.get<std::string>());
        phrasings.push_back(std::move(phrasing));
    }
    return phrasings;
}

std::optional<std::string> answerID(std::string_view question, std::string_view wakePhrase) {
    if (auto matched = matchChoice(question)) {
        Card card = followPicks(matched->choice, matched->picks);
        if (const auto* howTo = std::get_if<Cards::HowTo>(&card)) return howTo->entry.id;
        return matched->choice.id;
    }
    if (auto entry = scoreEntries(question)) return entry->id;
    std::set<Topic> topics = settingsTopic(question, wakePhrase);
    // When the question touches several topics, the order of answerTopics() decides; ids without a
    // topic are passed over.
    for (const auto& [id, topic] : answerTopics())
        if (topic && topics.count(*topic)) return id;
    return std::nullopt;
}

}  // namespace quendra::GetHelp
