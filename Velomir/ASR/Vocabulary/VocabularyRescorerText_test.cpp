// The rescorer's text side: its configuration records, the matching text rules and the word list.
#include "Velomir/ASR/Vocabulary/VocabularyRescorer.hpp"

#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velomir {
namespace {
using R = VocabularyRescorer;
using Range = R::IndexRange;

// With adaptive thresholds on, the boost stays flat up to three tokens and then grows by 0.3 for
// each doubling: six tokens give 4.5 * (1 + 0.3 * log2(6 / 3)) = 5.85, and twelve give 4.5 * 1.6 =
// 7.2.
TEST(VocabularyRescorerConfig, EffectiveBoostScalesWithTheTokenCount) {
    R::Config adaptive;
    R::Config tapered;
    // Below a pivot of 4 the boost is scaled by the square of tokens / 4, so two tokens give b / 4
    // and three give 9b / 16. Zero tokens count as one, and from the pivot on the ordinary growth
    // applies, which at four tokens is already above b.
    tapered.shortTermCbwTaperPivot = 4;
    R::Config plain;
    // Without adaptive thresholds the boost ignores the token count, so one token and twelve
    // expect the same b.
    plain.useAdaptiveThresholds = false;
    const float b = 4.5f;
    struct Row {
        const R::Config* config;
        std::int64_t tokens;
        float expected;
    };
    const Row rows[] = {
        {&adaptive, 1, b},     {&adaptive, 2, b},      {&adaptive, 3, b},          {&adaptive, 6, 5.85f},
        {&adaptive, 12, 7.2f}, {&tapered, 0, b / 16},  {&tapered, 1, b / 16},      {&tapered, 2, b / 4},
        {&tapered, 3, 9 * b / 16}, {&tapered, 4, b * (1 + 0.3f * std::log2(4.0f / 3))},
        {&plain, 1, b},        {&plain, 12, b},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(row.config->effectiveBoost(row.tokens, b), row.expected, 1e-5) << row.tokens;
    // One token is enough to tell the pivots apart: 4 gives a sixteenth of b, while 1 and 0 leave
    // b whole. The variable has to be set before defaultsFromEnvironment is called in the same
    // pass.
    for (const auto& [pivot, expected] : {std::pair{"4", b / 16}, std::pair{"1", b}, std::pair{"0", b}}) {
        testhub::ScopedEnvironment environment;
        environment.set("ORVEL_CBW_TAPER_PIVOT", pivot);
        EXPECT_FLOAT_EQ(R::Config::defaultsFromEnvironment().effectiveBoost(1, b), expected) << pivot;
    }
}

TEST(VocabularyRescorerConfig, EnumerationsReadOnlyTheirExactCaseNames) {
    EXPECT_EQ(fromRawValue<R::CandidateOrigin>("wordCentric"), R::CandidateOrigin::wordCentric);
    // A single letter in another case makes the name unknown, and an unknown or empty name yields
    // nullopt rather than a default case.
    EXPECT_EQ(fromRawValue<R::CandidateOrigin>("WordCentric"), std::nullopt);
    EXPECT_EQ(fromRawValue<R::CandidateOrigin>(""), std::nullopt);
    EXPECT_EQ(fromRawValue<R::LegacyApplicationOutcome>("supersededByOverlap"),
              R::LegacyApplicationOutcome::supersededByOverlap);
    EXPECT_EQ(rawValue(R::CandidateOrigin::termCentricSingleWord), "termCentricSingleWord");
}

TEST(VocabularyRescorerConfig, EvidenceEqualityIsNumericAndCanonical) {
    R::CandidateEvidence a;
    a.basePhrase = "caf\xC3\xA9";  // precomposed é
    R::CandidateEvidence b = a;
    b.basePhrase = "cafe\xCC\x81";  // e + combining acute
    EXPECT_EQ(a, b);  // all optional scores absent on both sides
    // Both sides hold the same NaN, yet the records must differ, because scores are compared as
    // numbers and NaN equals nothing, itself included.
    a.similarity = b.similarity = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(a, b);
    b.similarity = a.similarity = 0.5f;
    // The similarities agree again here, so the inequality comes only from a score that is present
    // on one side and absent on the other.
    b.rawOriginalCTCScore = -1.0f;
    EXPECT_NE(a, b);
}

TEST(VocabularyRescorerMatching, NormalizationAndSimilarity) {
    // Punctuation vanishes without leaving a space, so "Hello,world" becomes one word, while a run
    // of blanks or a line break shrinks to one space and the ends are trimmed. Apostrophes and
    // hyphens stay. The literal with the non-breaking space is split in two because a hex escape
    // would otherwise swallow the following "b" as another digit.
    const std::pair<const char*, const char*> normalized[] = {
        {"Hello,world", "helloworld"},
        {"Hello, world", "hello world"},
        {"a\xC2\xA0" "b", "ab"},  // a non-breaking space joins
        {"a\r\nb", "a b"},
        {"  a\t\tb\n", "a b"},
        {"", ""},
        {"?!...", ""},
        {"Don't re-run", "don't re-run"},
        {"\xC3\x89t\xC3\xA9 42 \xD0\x9C\xD0\xB8\xD1\x80", "\xC3\xA9t\xC3\xA9 42 \xD0\xBC\xD0\xB8\xD1\x80"},
        {"cafe\xCC\x81", "cafe\xCC\x81"},  // the combining accent stays attached
    };
    for (const auto& [text, expected] : normalized) EXPECT_EQ(R::normalizeForMatching(text), expected) << text;

    // Three edits turn "kitten" into "sitting", and the longer text has seven characters, so the
    // similarity is 1 - 3 / 7, about 0.571.
    EXPECT_NEAR(R::stringSimilarity("kitten", "sitting"), 1 - 3.0f / 7, 1e-5);
    // Two empty texts count as identical, which also avoids a division by a length of zero; one
    // empty text against any character scores 0.
    EXPECT_FLOAT_EQ(R::stringSimilarity("", ""), 1.0f);
    EXPECT_FLOAT_EQ(R::stringSimilarity("", "x"), 0.0f);
    EXPECT_FLOAT_EQ(R::stringSimilarity("KuBe", "kube"), 1.0f);
    EXPECT_FLOAT_EQ(R::stringSimilarity("caf\xC3\xA9", "cafe\xCC\x81"), 1.0f);  // characters, not bytes
}

TEST(VocabularyRescorerMatching, FormsAndCapitalization) {
    // Five inputs leave three forms: "KUBERNETES!" normalizes to the term itself and is a
    // duplicate, and "..." normalizes to nothing. Each form carries its word count, and the last
    // field is empty for the term's own text but holds the alias otherwise.
    const auto forms = R::makeNormalizedForms("Kubernetes", {"KUBERNETES!", "k 8 s", "...", "kube"});
    ASSERT_EQ(forms.size(), 3u);
    EXPECT_EQ(forms[0], (R::NormalizedForm{"kubernetes", 1, std::nullopt}));
    EXPECT_EQ(forms[1], (R::NormalizedForm{"k 8 s", 3, std::string("k 8 s")}));
    EXPECT_EQ(forms[2], (R::NormalizedForm{"kube", 1, std::string("kube")}));
    EXPECT_FALSE(R::matchesAnyForm({}, "kube", "kube"));
    // One matching argument out of the two is enough, and its letter case does not matter.
    EXPECT_TRUE(R::matchesAnyForm(forms, "nothing", "Kube"));
    EXPECT_FALSE(R::matchesAnyForm(forms, "cube", "tube"));

    // A capital at the start of the original raises the first letter of the replacement; a
    // lowercase start leaves the replacement as it is, and so does an empty original. A
    // replacement that starts with a digit or is empty has nothing to raise.
    const std::tuple<const char*, const char*, const char*> capitalized[] = {
        {"Cooper nettis", "kubernetes", "Kubernetes"},
        {"cooper nettis", "kubernetes", "kubernetes"},
        {"Cooper", "Kubernetes", "Kubernetes"},
        {"Cooper", "8s", "8s"},
        {"Cooper", "", ""},
        {"", "kube", "kube"},
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", "\xC3\x89t\xC3\xA9"},
    };
    for (const auto& [original, replacement, expected] : capitalized)
        EXPECT_EQ(R::matchCapitalization(original, replacement), expected) << original << " / " << replacement;
}

// The first two entries differ only in letter case, so asking for the forms of either must bring
// in the aliases of both, with the shared "kube" listed once.
TEST(VocabularyRescorerMatching, TermFormsGatherTheAliasesOfEveryEntryOfTheSameText) {
    CustomVocabularyContext vocabulary;
    vocabulary.terms = {CustomVocabularyTerm("Kubernetes", 10.0f, std::vector<std::string>{"kube"}),
                        CustomVocabularyTerm("kubernetes", 10.0f, std::vector<std::string>{"k8s", "kube"}),
                        CustomVocabularyTerm("Helm", 10.0f, std::vector<std::string>{"helm chart"})};
    // Empty models and a null third argument suffice, since the forms are built from the
    // vocabulary's text alone.
    const R rescorer(CtcKeywordSpotter(CtcModels{}, 44), vocabulary, nullptr, R::Config{});
    std::vector<std::string> texts;
    for (const auto& form : rescorer.normalizedForms(vocabulary.terms[0])) texts.push_back(form.normalized);
    // The order is part of the expectation: the term's text first, then the aliases in the order
    // of the entries. The set compared below has no order.
    EXPECT_EQ(texts, (std::vector<std::string>{"kubernetes", "kube", "k8s"}));
    EXPECT_EQ(rescorer.allVocabularyForms(),
              (std::unordered_set<std::string>{"kubernetes", "kube", "k8s", "helm", "helm chart"}));
}

// The second and last fields are constants because makeWordTimings reads only the text and the two
// times.
TokenTiming token(const char* text, double start, double end) { return {text, 0, start, end, 1.0f}; }

TEST(VocabularyRescorerWords, TokensBecomeWordsWithTheirTokenRanges) {
    struct Row {
        const char* name;
        std::vector<TokenTiming> tokens;
        std::vector<R::WordTiming> expected;
    };
    // Token ranges are half-open indices into the token list, fillers included. That is why "York"
    // with a blank between its pieces keeps its times 0 to 3 but has no range, whereas a blank
    // between two words costs neither word its range.
    const Row rows[] = {
        {"no tokens", {}, {}},
        {"only fillers", {token("<blank>", 0, 1), token("<pad>", 1, 2), token("", 2, 3)}, {}},
        {"pieces join",
         {token("\u2581New", 0, 1), token("\u2581Yor", 1, 2), token("k", 2, 3)},
         {{"New", 0, 1, Range{0, 1}}, {"York", 1, 3, Range{1, 3}}}},
        {"a blank inside a word",
         {token("\u2581Yor", 0, 1), token("<blank>", 1, 2), token("k", 2, 3), token("\u2581now", 3, 4)},
         {{"York", 0, 3, std::nullopt}, {"now", 3, 4, Range{3, 4}}}},
        {"a blank before a marked token",
         {token("\u2581a", 0, 1), token("<blank>", 1, 2), token("\u2581b", 2, 3)},
         {{"a", 0, 1, Range{0, 1}}, {"b", 2, 3, Range{2, 3}}}},
        {"a lone mark",
         {token("\u2581", 0, 1), token("go", 1, 2), token(" on", 2, 3)},
         {{"go", 1, 2, Range{1, 2}}, {"on", 2, 3, Range{2, 3}}}},
        {"spaces trim away", {token("\u2581 ", 0, 1), token(" \tb ", 1, 2)}, {{"b", 1, 2, Range{1, 2}}}},
    };
    for (const auto& row : rows) EXPECT_EQ(R::makeWordTimings(row.tokens), row.expected) << row.name;
}

TEST(VocabularyRescorerWords, SpansAndNearestWords) {
    // Token 7 belongs to no word, which leaves a hole between "d" and "e"; the other neighbours
    // touch.
    std::vector<R::WordTiming> words = {{"a", 0, 1, Range{0, 2}}, {"b", 1, 2, Range{2, 4}},
                                        {"c", 2, 3, Range{4, 6}}, {"d", 3, 4, Range{6, 7}},
                                        {"e", 4, 5, Range{8, 9}}};
    EXPECT_EQ(R::tokenRange(words, {2, 3}), (Range{4, 7}));
    // A span must list consecutive words in rising order, so a skipped word, a reversed pair, an
    // empty list and an index past the end all give no range.
    EXPECT_EQ(R::tokenRange(words, {2, 4}), std::nullopt);
    EXPECT_EQ(R::tokenRange(words, {3, 2}), std::nullopt);
    EXPECT_EQ(R::tokenRange(words, {3, 4}), std::nullopt);  // 6..<7 then 8..<9
    EXPECT_EQ(R::tokenRange(words, {}), std::nullopt);
    EXPECT_EQ(R::tokenRange(words, {5}), std::nullopt);
    // Unlike tokenRange, spanWords takes the indices in any order and returns the words in that
    // same order.
    EXPECT_EQ(R::spanWords(words, {3, 1}), (std::vector<std::string>{"d", "b"}));
    // Distance is measured to the middle of a word: "a" is centred on 0.5 and "b" on 1.5, so time
    // 1.0 is 0.5 from both.
    EXPECT_EQ(R::nearestWordIndex(words, 1.0), (std::pair<std::int64_t, double>{0, 0.5}));  // a tie: the earlier
    EXPECT_EQ(R::nearestWordIndex(words, 9.0), (std::pair<std::int64_t, double>{4, 4.5}));
    EXPECT_EQ(R::nearestWordIndex({}, 1.0), std::nullopt);
}

TEST(VocabularyRescorerWords, WordsAreFoundAgainInTheText) {
    using Ranges = std::vector<std::optional<Range>>;
    struct Row {
        const char* text;
        std::vector<std::string> words;
        Ranges expected;
    };
    // Ranges are byte offsets with quotes and trailing punctuation cut off: in the first row
    // "York." starts at byte 5 and its range ends at 9, before the dot. A failed alignment empties
    // the whole row, while in "a, b!" the alignment holds and only the second word lacks a range.
    const Row rows[] = {
        {"\"New York.\"", {"New", "York."}, {Range{1, 4}, Range{5, 9}}},
        {"\xC2\xAB" "Caf\xC3\xA9 ouvert\xC2\xBB", {"Caf\xC3\xA9", "ouvert"}, {Range{2, 7}, Range{8, 14}}},
        {"new york", {"New", "York"}, {std::nullopt, std::nullopt}},  // letter case differs
        {"Go ... ...", {"Go", "..."}, {std::nullopt, std::nullopt}},  // the last word fits twice
        {"Go on", {"Go"}, {std::nullopt}},                            // letters after the last word
        {"x Go", {"Go"}, {std::nullopt}},                             // letters before the first
        {"a, b!", {"a,", "b!"}, {Range{0, 1}, std::nullopt}},  // "!" is neither trailing nor a word character
        {"costs $5 today", {"costs", "$5", "today"}, {Range{0, 5}, Range{6, 8}, Range{9, 14}}},
        {"a b", {"a", ""}, {std::nullopt, std::nullopt}},
        {"anything", {}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(R::alignWordsToBaseText(row.text, row.words), row.expected) << row.text;
    // Both quotes are skipped from the left and the dot is cut from the right, so nothing is left
    // to report.
    EXPECT_EQ(R::coreUTF8Range(0, 3, "\"\"."), std::nullopt);
    EXPECT_EQ(R::coreUTF8Range(0, 4, "(ab)"), std::nullopt);  // no quotes: brackets stay and are no word characters
    EXPECT_TRUE(R::isWordCharacter("\xE2\x82\xAC"));          // €
    EXPECT_TRUE(R::isWordCharacter("_"));
    EXPECT_FALSE(R::isWordCharacter("!"));
}

}  // namespace
}  // namespace velomir
