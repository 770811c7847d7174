/*
 * Ranks the help answers by how close their example sentences come to a question in a vector
 * space. GetHelp::exemplars() gathers the sentences for each answer id, and the matcher turns them
 * into unit vectors on first use, through the vectorizer its loader supplies. nearest() then
 * compares the question's vector with that table. Loading, the table and the queries share one
 * lock, so a query made during a load waits for it. Without a vectorizer there is no ranking,
 * which callers can tell from an empty ranking.
 */
#include "Sources/Quendra/Help/SentenceMatcher.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/AnswerIds.hpp"
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/SettingsFindings.hpp"
#include "Sources/Quendra/LogCheck/LogRules.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quendra {
namespace {

// Scales a vector to length 1, so that dot() of two results is their cosine. A vector of 3 and 4
// becomes 0.6 and 0.8. The negated comparison rejects NaN as well as zero length, either of which
// would spoil the division.
std::optional<SentenceMatcher::Vector> unit(std::optional<SentenceMatcher::Vector> vector) {
    if (!vector) return std::nullopt;
    double squared = 0;
    for (double x : *vector) squared += x * x;
    if (!(squared > 0)) return std::nullopt;
    double length = std::sqrt(squared);
    for (double& x : *vector) x /= length;
    return vector;
}

double dot(const SentenceMatcher::Vector& a, const SentenceMatcher::Vector& b) {
    double sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += a[i] * b[i];
    return sum;
}

}  // namespace

SentenceMatcher::SentenceMatcher(Exemplars exemplars, Loader load)
    : exemplars_(std::move(exemplars)), load_(std::move(load)) {}

SentenceMatcher& SentenceMatcher::shared() {
    // Built once, on the first call. The example sentences contain the command word current at
    // that moment, and a later change of the word does not reach them.
    static SentenceMatcher matcher(GetHelp::exemplars(LogCheck::Rules::builtIn().get()), &SentenceMatcher::englishEmbedding);
    return matcher;
}

// Supplies no vectorizer, so on the shared matcher embed() returns false and nearest() returns
// nothing.
std::optional<SentenceMatcher::Vectorizer> SentenceMatcher::englishEmbedding() { return std::nullopt; }

// The caller must already hold lock_. The work is done once: loaded_ is set even when the loader
// supplies nothing, so later calls return the same answer without another attempt.
bool SentenceMatcher::loadLocked() {
    if (loaded_) return vectorize_.has_value();
    auto started = std::chrono::steady_clock::now();
    vectorize_ = load_ ? load_() : std::nullopt;
    if (vectorize_) {
        for (const auto& [id, sentences] : exemplars_) {
            std::vector<Vector> vectors;
            for (const std::string& sentence : sentences)
                if (auto vector = unit((*vectorize_)(sentence))) vectors.push_back(std::move(*vector));
            // An id is entered even when none of its sentences gave a vector; nearest() skips such
            // entries.
            table_.emplace_back(id, std::move(vectors));
        }
    }
    loaded_ = true;
    loadSeconds_ = foundation::secondsSince(started);
    return vectorize_.has_value();
}

bool SentenceMatcher::embed() {
    std::lock_guard guard(lock_);
    return loadLocked();
}

// Does not wait, unlike loadSeconds(). Nothing means that the lock was not obtained, for instance
// because a load is running; false means that no load has finished yet.
std::optional<bool> SentenceMatcher::loadedIfFree() const {
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return std::nullopt;
    return loaded_;
}

std::optional<double> SentenceMatcher::loadSeconds() const {
    std::lock_guard guard(lock_);
    return loadSeconds_;
}

std::optional<std::vector<SentenceMatcher::Hit>> SentenceMatcher::nearest(std::string_view question) {
    std::lock_guard guard(lock_);
    // Uses loadLocked() and not embed(), which would try to take the lock this method already
    // holds. The first question therefore pays for the load.
    if (!loadLocked()) return std::nullopt;
    // An empty list means that the question could not be placed, while no list at all means that
    // there is no vectorizer.
    if (unicode::trimmedWhitespace(question).empty()) return std::vector<Hit>{};
    auto asked = unit((*vectorize_)(std::string(question)));
    if (!asked) return std::vector<Hit>{};
    std::vector<Hit> hits;
    for (const auto& [id, vectors] : table_) {
        if (vectors.empty()) continue;
        // Cosine distance runs from 0 for the same direction through 1 for a right angle to 2 for
        // the opposite, so 2 is the largest starting value needed. An answer counts by its closest
        // sentence, not by an average.
        double best = 2;
        for (const Vector& vector : vectors) best = std::min(best, 1 - dot(vector, *asked));
        hits.push_back({id, best});
    }
    // The stable sort keeps answers at equal distance in the order of the exemplars.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.distance < b.distance; });
    return hits;
}

namespace GetHelp {
namespace {

void addSentence(std::vector<std::string>& sentences, const std::string& sentence, bool unique) {
    if (!unique || std::find(sentences.begin(), sentences.end(), sentence) == sentences.end()) sentences.push_back(sentence);
}

// Finds the id's sentences or appends an empty entry for it, so the first request for an id fixes
// its place in the list. Fetch the reference anew after other ids have been requested, since
// adding an entry may move the existing ones.
std::vector<std::string>& sentencesOf(SentenceMatcher::Exemplars& list, const std::string& id) {
    for (auto& [existing, sentences] : list)
        if (existing == id) return sentences;
    return list.emplace_back(id, std::vector<std::string>{}).second;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

std::vector<std::string> patternPhrases(const std::vector<std::vector<std::string>>& patterns) {
    std::vector<std::string> phrases;
    for (const auto& pattern : patterns) {
        std::vector<std::string> groups;
        for (std::string group : pattern) {
            // Removes the seven characters of the placeholder together with its leading bar, then
            // searches on from the same spot because the rest has moved up. The group
            // "power|{wake}|voice" ends up as "power voice".
            for (size_t at = group.find("|{wake}"); at != std::string::npos; at = group.find("|{wake}", at)) group.erase(at, 7);
            std::replace(group.begin(), group.end(), '|', ' ');
            groups.push_back(group);
        }
        phrases.push_back(joined(groups));
    }
    return phrases;
}

// Ids keep the order in which they are first added: how-to entries, settings answers, then
// whatever the topics and log problems bring in. The rules may be null, in which case log problems
// contribute just their keywords.
SentenceMatcher::Exemplars exemplars(const LogCheck::Rules* rules) {
    SentenceMatcher::Exemplars list;
    for (const HowTo& entry : entries()) {
        std::vector<std::string> sentences{entry.title};
        if (entry.steps) sentences.insert(sentences.end(), entry.steps->begin(), entry.steps->end());
        if (entry.say) sentences.push_back("Say " + *entry.say);
        for (const std::string& phrase : patternPhrases(entry.match)) sentences.push_back(phrase);
        list.emplace_back(entry.id, std::move(sentences));
    }

    // The settings answers, in their fixed order, then the log problems.
    SentenceMatcher::Exemplars gathered;
    // Called only to create the entries, which sets their order before any sentences arrive.
    for (const auto& [rule, answer] : settingsAnswerIDs()) sentencesOf(gathered, answer);
    const std::string word = unicode::lowercased(commandWordDisplay(CommandWord::current()));
    LiveSettings example;
    example.powerListening = false;
    example.wakePhrase = word;
    example.commandsMustStartWithPower = true;
    example.accessibility = false;
    example.playSounds = false;
    // A card's wording can depend on the settings, so each rule is asked for its card under three
    // snapshots: failed model, missing microphone with failed model, and loading model. Sentences
    // that come out the same are stored once.
    LiveSettings a = example, b = example, c = example;
    a.model = LiveSettings::Model::failed;
    b.mic = "MacBook Pro Microphone";
    b.chosenMicMissing = true;
    b.model = LiveSettings::Model::failed;
    c.model = LiveSettings::Model::loading;
    for (const LiveSettings* snapshot : {&a, &b, &c})
        for (const SettingsRule& rule : settingsRules()) {
            SettingsFinding card = rule.card(*snapshot);
            auto& sentences = sentencesOf(gathered, settingsAnswerID(rule.id).value_or(rule.id));
            addSentence(sentences, card.title, true);
            addSentence(sentences, card.why, true);
        }
    for (const auto& [topic, pattern] : topicPatterns())
        for (const auto& [answer, answerTopicValue] : answerTopics())
            if (answerTopicValue == topic)
                for (const std::string& phrase : patternPhrases({pattern})) addSentence(sentencesOf(gathered, answer), phrase, false);
    // The loop variable is the answer id, and several log rules may feed the same one. Their
    // sentences are appended without a check for duplicates.
    for (const auto& [problem, ruleIDs] : logAnswerRules()) {
        auto& sentences = sentencesOf(gathered, problem);
        for (const std::string& ruleID : ruleIDs) {
            if (rules)
                if (auto rule = rules->rule(ruleID)) {
                    sentences.push_back(rule->name);
                    sentences.push_back(rule->title);
                    sentences.push_back(rule->shortAdvice.why);
                }
            if (const auto* words = keywordsOfRule(ruleID)) sentences.push_back(joined(*words));
        }
    }
    for (auto& [id, sentences] : gathered) {
        // A how-to entry with the same id takes precedence, and the sentences gathered for that id
        // are then dropped, not merged.
        bool present = std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.first == id; });
        if (!present) list.emplace_back(id, std::move(sentences));
    }
    return list;
}

}  // namespace GetHelp
}  // namespace quendra
