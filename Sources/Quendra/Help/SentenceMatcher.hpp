#pragma once
// The sentence matcher: example sentences of every answer compared with a question by the
// cosine distance of their sentence-embedding vectors. The vectorizer is loaded once, on the
// first query; without one the matcher answers nothing for good. This system has no sentence
// embedding (`englishEmbedding` gives none), so Get Help answers by its keyword patterns alone;
// only the self-tests query a matcher, with small fake vectorizers.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quendra {

namespace LogCheck {
class Rules;
}

class SentenceMatcher {
public:
    using Vector = std::vector<double>;
    using Vectorizer = std::function<std::optional<Vector>(const std::string&)>;
    using Loader = std::function<std::optional<Vectorizer>()>;
    using Exemplars = std::vector<std::pair<std::string, std::vector<std::string>>>;

    struct Hit {
        std::string id;
        double distance = 0;  // cosine distance, 0 to 2
        bool operator==(const Hit&) const = default;
    };

    SentenceMatcher(Exemplars exemplars, Loader load);
    // Get Help's matcher, made on first use from the built-in answers and log rules with
    // `englishEmbedding`.
    static SentenceMatcher& shared();
    // The platform's English sentence embedding: there is none here.
    static std::optional<Vectorizer> englishEmbedding();

    const Exemplars& exemplars() const { return exemplars_; }
    // Every exemplar with vectors, nearest first (ties in exemplar order); empty for a blank
    // question; nothing when no vectorizer is available. Blocks while another query runs.
    std::optional<std::vector<Hit>> nearest(std::string_view question);
    // Loads once and says whether a vectorizer is present.
    bool embed();
    // Whether the load has been tried; nothing while another call holds the matcher.
    std::optional<bool> loadedIfFree() const;
    std::optional<double> loadSeconds() const;

private:
    bool loadLocked();

    const Exemplars exemplars_;
    const Loader load_;
    mutable std::mutex lock_;
    std::optional<Vectorizer> vectorize_;
    std::vector<std::pair<std::string, std::vector<Vector>>> table_;
    bool loaded_ = false;
    std::optional<double> loadSeconds_;
};

namespace GetHelp {

struct Phrasing {
    std::string q;
    std::string expect;  // an answer id, or "none"
    std::vector<std::string> also;
    bool operator==(const Phrasing&) const = default;
};

struct ScoredPhrasing {
    Phrasing phrasing;
    std::vector<SentenceMatcher::Hit> hits;
};

struct Thresholds {
    double confident = 0;
    double suggest = 0;
    double score = 0;
};

// Get Help's thresholds for a guess from the matcher's distances.
inline constexpr double kConfidentDistance = 0.35;
inline constexpr double kSuggestDistance = 0.52;

// One sentence per pattern: its groups' alternatives joined by blanks ("{wake}" left out).
std::vector<std::string> patternPhrases(const std::vector<std::vector<std::string>>& patterns);
// The example sentences of every answer id: the how-to entries, the settings answers (from
// three example snapshots and the topic patterns) and the log problems (from `rules`).
SentenceMatcher::Exemplars exemplars(const LogCheck::Rules* rules);

}  // namespace GetHelp
}  // namespace quendra
