// The built-in grammars: the languages' case tables, the shapes of the tagged tokens the driver
// depends on, and the format of every member.
#include "TextNorm/fst/CaseTable.hpp"
#include "TextNorm/fst/MemberFacts.hpp"
#include "TextNorm/fst/TestGrammarsFixture.hpp"
#include "TextNorm/fst/engine.hpp"
#include "TextNorm/fst/normalizers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace textnorm::fst {
namespace {

LoadedGrammars builtIn(std::string_view code) {
    const auto& normalizer = *normalizerFor(code);
    return {grammar(normalizer.classify), grammar(normalizer.verbalize),
            normalizer.postprocess ? &grammar(*normalizer.postprocess) : nullptr, normalizer.joiner};
}

std::vector<TokenField> classified(std::string_view code, std::string_view text) {
    const auto tagged = apply_grammar(grammar(normalizerFor(code)->classify), text);
    EXPECT_TRUE(tagged) << text;
    return tagged ? parse_token_fields(*tagged) : std::vector<TokenField>{};
}

// The one group inside a `tokens` group, or the `name` text.
const TokenField& inner(const TokenField& token) {
    return std::get<std::vector<TokenField>>(token.value).front();
}

std::vector<std::string> fieldNames(const TokenField& group) {
    std::vector<std::string> names;
    for (const auto& field : std::get<std::vector<TokenField>>(group.value)) names.push_back(field.name);
    return names;
}

TEST(BuiltInGrammars, PassEveryRowOfTheirLanguagesCaseTable) {
    for (const std::string code : {"de", "en", "es", "fr", "hi", "ja", "zh"}) {
        const auto rows = readCaseTable(std::filesystem::path(TEXTNORM_CASE_FOLDER) / (code + ".tsv"));
        EXPECT_FALSE(rows.empty()) << code;
        const auto grammars = builtIn(code);
        for (const auto& row : rows)
            for (const auto& fault : checkCase(grammars, row).faults)
                ADD_FAILURE() << code << ".tsv:" << row.line << ": \"" << row.input << "\" " << fault;
    }
}

TEST(BuiltInGrammars, TagTheWorkedExampleAsADateInItsOwnOrderAndATime) {
    const auto tokens = classified("en", "On Jan 5, 2024 at 3:30 pm");
    ASSERT_EQ(tokens.size(), 4u);
    const auto& date = inner(tokens[1]);
    EXPECT_EQ(date.name, "date");
    EXPECT_EQ(fieldNames(date), (std::vector<std::string>{"month", "day", "year", "preserve_order"}));
    EXPECT_EQ(date, (TokenField{"date", std::vector<TokenField>{{"month", "january"}, {"day", "five"},
                                                               {"year", ", twenty twenty four"},
                                                               {"preserve_order", PreserveOrderMarker{}}}}));
    const auto& time = inner(tokens[3]);
    EXPECT_EQ(time, (TokenField{"time", std::vector<TokenField>{{"hours", "three"}, {"minutes", "thirty"}, {"suffix", "PM"}}}));
    EXPECT_EQ(inner(tokens[0]), (TokenField{"name", "On"}));
}

TEST(BuiltInGrammars, TagWordsAsNamesWithTheirPunctuationAndNumbersApart) {
    const auto tokens = classified("en", "I have 3 cats.");
    ASSERT_EQ(tokens.size(), 4u);
    for (const auto& token : tokens) EXPECT_EQ(token.name, "tokens");
    EXPECT_EQ(inner(tokens[0]), (TokenField{"name", "I"}));
    EXPECT_EQ(inner(tokens[2]), (TokenField{"cardinal", std::vector<TokenField>{{"integer", "three"}}}));
    EXPECT_EQ(inner(tokens[3]), (TokenField{"name", "cats."}));
    // A mark written against a number is a token of its own; against a word it stays.
    const auto marked = classified("en", "(5 kg), yes.");
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(inner(marked[0]), (TokenField{"name", "("}));
    EXPECT_EQ(inner(marked[1]).name, "measure");
    EXPECT_EQ(inner(marked[2]), (TokenField{"name", "),"}));
    EXPECT_EQ(inner(marked[3]), (TokenField{"name", "yes."}));
}

TEST(BuiltInGrammars, VerbalizeADateWrittenYearFirstInTheOrderTheDriverFinds) {
    // No marker: the driver tries the orders until the verbalizer reads month, day, year.
    const auto tokens = classified("en", "2024-01-05");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(fieldNames(inner(tokens[0])), (std::vector<std::string>{"year", "month", "day"}));
    EXPECT_EQ(verbalize_token(builtIn("en").verbalize, tokens[0]), "january fifth twenty twenty four");
}

TEST(BuiltInGrammars, InflectOrdinalsByTheirFeaturesInSpanishAndByTheArticleInGerman) {
    // Spanish writes the masculine form and a feature; the verbalizer makes the feminine.
    const auto spanish = classified("es", "2.ª");
    ASSERT_EQ(spanish.size(), 1u);
    EXPECT_EQ(inner(spanish[0]), (TokenField{"ordinal", std::vector<TokenField>{{"integer", "segundo"},
                                                                              {"morphosyntactic_features", "gender_fem"}}}));
    EXPECT_EQ(verbalize_token(builtIn("es").verbalize, spanish[0]), "segunda");
    // German: the article in front picks the ending, and stays a word of its own.
    for (const auto& [text, ordinal] : std::vector<std::pair<std::string, std::string>>{
             {"3.", "dritter"}, {"der 3.", "dritte"}, {"am 3.", "dritten"}, {"Zum 21.", "ein und zwanzigsten"}}) {
        const auto tokens = classified("de", text);
        ASSERT_FALSE(tokens.empty()) << text;
        EXPECT_EQ(inner(tokens.back()), (TokenField{"ordinal", std::vector<TokenField>{{"integer", ordinal}}})) << text;
        EXPECT_EQ(tokens.size(), text.find(' ') == std::string::npos ? 1u : 2u) << text;
    }
}

TEST(BuiltInGrammars, AreMembersInTheFormatTheEngineReads) {
    for (std::size_t index = 0; index < grammarMemberCount; ++index) {
        const auto member = static_cast<GrammarMember>(index);
        const auto facts = readMemberFacts(memberBytes(member));
        ASSERT_TRUE(facts) << memberFileName(member);
        EXPECT_TRUE(facts->meetsEngineFormat()) << describe(memberFileName(member), *facts);
        EXPECT_EQ(facts->storedName, memberFileName(member));
        // Labels are bytes of UTF-8 text: the lead bytes end at 244.
        EXPECT_LE(facts->largestLabel, 244) << memberFileName(member);
    }
}

TEST(MemberFacts, ReadMembersAsOpenFstsToolsWriteThemAndRefuseBrokenOnes) {
    const std::string bytes = testing::fixtureBytes("tie.fst");
    const auto facts = readMemberFacts(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(facts);
    EXPECT_TRUE(facts->meetsEngineFormat());
    EXPECT_EQ(facts->storedName, "tie.fst");
    EXPECT_EQ(facts->states, 3);
    EXPECT_EQ(facts->arcs, 2);
    EXPECT_EQ(facts->smallestLabel, 'a');
    EXPECT_EQ(facts->largestLabel, 'y');
    for (const std::string broken : {"cut/en_classify.fst", "other/en_classify.fst"}) {
        const std::string brokenBytes = testing::fixtureBytes(broken);
        EXPECT_FALSE(readMemberFacts(std::span(reinterpret_cast<const unsigned char*>(brokenBytes.data()), brokenBytes.size())))
            << broken;
    }
    // A negative weight is reported, whatever the rest.
    const std::string negative = testing::fixtureBytes("negative-cycle.fst");
    const auto negativeFacts = readMemberFacts(std::span(reinterpret_cast<const unsigned char*>(negative.data()), negative.size()));
    ASSERT_TRUE(negativeFacts);
    EXPECT_TRUE(negativeFacts->negativeWeight);
    EXPECT_FALSE(negativeFacts->meetsEngineFormat());
}

}  // namespace
}  // namespace textnorm::fst
