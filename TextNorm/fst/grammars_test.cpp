// The built-in grammars: the languages' case tables, the shapes of the tagged tokens the driver
// depends on, and the format of every member.
#include "TextNorm/fst/CaseTable.hpp"
#include "TextNorm/fst/MemberFacts.hpp"
#include "TextNorm/fst/OpenFst.hpp"
#include "TextNorm/fst/TestGrammarsFixture.hpp"
#include "TextNorm/fst/engine.hpp"
#include "TextNorm/fst/normalizers.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace textnorm::fst {
namespace {

// The code must be one that has a normalizer. The result holds references and a pointer, not
// copies, so the grammars have to outlive it.
LoadedGrammars builtIn(std::string_view code) {
    const auto& normalizer = *normalizerFor(code);
    return {grammar(normalizer.classify), grammar(normalizer.verbalize),
            normalizer.postprocess ? &grammar(*normalizer.postprocess) : nullptr, normalizer.joiner};
}

// A text without a tagging fails the test but still returns, with an empty vector, so callers that
// index the tokens must assert their number first.
std::vector<TokenField> classified(std::string_view code, std::string_view text) {
    const auto tagged = apply_grammar(grammar(normalizerFor(code)->classify), text);
    EXPECT_TRUE(tagged) << text;
    return tagged ? parse_token_fields(*tagged) : std::vector<TokenField>{};
}

// The one group inside a `tokens` group, or the `name` text.
const TokenField& inner(const TokenField& token) {
    // std::get throws when the token holds a text or the marker instead of fields, and front needs
    // at least one field.
    return std::get<std::vector<TokenField>>(token.value).front();
}

std::vector<std::string> fieldNames(const TokenField& group) {
    std::vector<std::string> names;
    // The marker counts as a field, so preserve_order appears in the list at the place where it
    // was tagged.
    for (const auto& field : std::get<std::vector<TokenField>>(group.value)) names.push_back(field.name);
    return names;
}

TEST(BuiltInGrammars, PassEveryRowOfTheirLanguagesCaseTable) {
    // The languages are listed by hand here and again in the composition test below, so a new one
    // has to be added to both.
    for (const std::string code : {"de", "en", "es", "fr", "hi", "ja", "zh"}) {
        const auto rows = readCaseTable(std::filesystem::path(TEXTNORM_CASE_FOLDER) / (code + ".tsv"));
        // An empty table would check nothing and pass, so it counts as a failure of its own.
        EXPECT_FALSE(rows.empty()) << code;
        const auto grammars = builtIn(code);
        // Faults are added without stopping, so one run reports every failing row with its table
        // line.
        for (const auto& row : rows)
            for (const auto& fault : checkCase(grammars, row).faults)
                ADD_FAILURE() << code << ".tsv:" << row.line << ": \"" << row.input << "\" " << fault;
    }
}

// The written side of the first case of each of the language's case files.
std::vector<std::string> firstCaseOfEachClass(std::string_view code) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(TEXTNORM_CASE_FOLDER) / "cases" / code))
        if (entry.path().extension() == ".txt") files.push_back(entry.path());
    // A directory is walked in no specified order; sorting makes the texts come in the same order
    // on each run.
    std::sort(files.begin(), files.end());
    std::vector<std::string> texts;
    for (const auto& file : files) {
        std::istringstream lines(foundation::readFileText(file, 1u << 20));
        // Takes the part before the first tilde and then leaves the file: a line "3 cats~three
        // cats" would give "3 cats". Lines without a tilde, or starting with one, are passed over,
        // and a file with no other lines adds no text.
        for (std::string line; std::getline(lines, line);)
            if (const auto tilde = line.find('~'); tilde != std::string::npos && tilde > 0) {
                texts.push_back(line.substr(0, tilde));
                break;
            }
    }
    return texts;
}

// `what` only labels a failure. A mismatch does not end the test, so the remaining texts are still
// compared.
void expectTheSameComposition(const Grammar& grammar, const std::string& text, std::string_view what) {
    using openfst::Composition;
    EXPECT_EQ(openfst::compositionListing(grammar, text, Composition::searched),
              openfst::compositionListing(grammar, text, Composition::whole))
        << what << " over \"" << text << "\"";
}

// The search that skips the states with no way on must make OpenFst's trimmed composition itself
// (states, their order, arcs, weights and property bits), or the best path's ties could go
// another way: every grammar of every language over its case texts and what they lead to.
TEST(BuiltInGrammars, AreComposedByTheSearchAsOpenFstComposesThem) {
    for (const std::string code : {"de", "en", "es", "fr", "hi", "ja", "zh"}) {
        const auto grammars = builtIn(code);
        auto texts = firstCaseOfEachClass(code);
        // At least five case files must have given a text; otherwise an emptied folder would leave
        // only the fixed texts below and the test could still pass.
        EXPECT_GE(texts.size(), 5u) << code;
        // The first three give a grammar little or nothing to match: no bytes, a lone space, a
        // control byte. The sentence puts a date, a time, an amount and a count into one
        // composition. All four go to every language, whether or not its grammar can tag them.
        texts.insert(texts.end(), {"", " ", "\x01", "On Jan 5, 2024 at 3:30 pm I paid $5.50 for 3 cats."});
        for (const auto& text : texts) {
            expectTheSameComposition(grammars.classify, text, code + " classify");
            const auto tagged = apply_grammar(grammars.classify, text);
            // The classify composition has been compared by now, which matters for untaggable
            // texts too; there is just nothing to verbalize.
            if (!tagged) continue;
            std::string spoken;
            for (const auto& token : parse_token_fields(*tagged)) {
                const auto candidates = serialize_orders({token});
                // The number of orders grows as a factorial, so at most two candidates per token
                // are composed. For a time with hours and minutes these are the written order and
                // the swapped one.
                for (std::size_t index = 0; index < std::min<std::size_t>(candidates.size(), 2); ++index)
                    expectTheSameComposition(grammars.verbalize, candidates[index], code + " verbalize");
                // Each piece is followed by a space whatever the language's joiner, so the
                // postprocess grammar gets a realistic text here, not exactly the one the driver
                // would build. A token with no accepted order adds only the space.
                spoken += verbalize_token(grammars.verbalize, token) + " ";
            }
            if (grammars.postprocess) expectTheSameComposition(*grammars.postprocess, spoken, code + " postprocess");
        }
    }
}

TEST(BuiltInGrammars, TagTheWorkedExampleAsADateInItsOwnOrderAndATime) {
    const auto tokens = classified("en", "On Jan 5, 2024 at 3:30 pm");
    // The four are "On", the date, "at" and the time; the spaces inside the date and the time do
    // not split them.
    ASSERT_EQ(tokens.size(), 4u);
    const auto& date = inner(tokens[1]);
    EXPECT_EQ(date.name, "date");
    EXPECT_EQ(fieldNames(date), (std::vector<std::string>{"month", "day", "year", "preserve_order"}));
    // The values are spoken words already, and the comma after the 5 travels inside the year's
    // text. With the marker at this level the driver has one order to try.
    EXPECT_EQ(date, (TokenField{"date", std::vector<TokenField>{{"month", "january"}, {"day", "five"},
                                                               {"year", ", twenty twenty four"},
                                                               {"preserve_order", PreserveOrderMarker{}}}}));
    const auto& time = inner(tokens[3]);
    // There is no marker here, so the three fields leave the driver 3! = 6 orders to try.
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
    // The two marks after the measure make one token between them, so the count is four and not
    // five.
    ASSERT_EQ(marked.size(), 4u);
    EXPECT_EQ(inner(marked[0]), (TokenField{"name", "("}));
    EXPECT_EQ(inner(marked[1]).name, "measure");
    EXPECT_EQ(inner(marked[2]), (TokenField{"name", "),"}));
    EXPECT_EQ(inner(marked[3]), (TokenField{"name", "yes."}));
}

// Gathers the names of all nesting levels into one set, so a name used in several groups, such as
// integer, counts once. Texts are not looked at; a marker adds its own name.
void collectNames(const TokenField& field, std::set<std::string>& names) {
    names.insert(field.name);
    if (const auto* group = std::get_if<std::vector<TokenField>>(&field.value))
        for (const auto& inner : *group) collectNames(inner, names);
}

TEST(BuiltInGrammars, TagEnglishWithEveryGroupAndFieldItsVerbalizerReads) {
    std::set<std::string> names;
    for (const std::string_view text :
         {"a 1st try of 1/2, 3 1/4 and 1.5", "-2 or 2.5 million", "Jan 5, 2024 and mid-1980s and April 29th's",
          "3:30 pm EST or 9:30:15", "5 kg", "$5.50, $2 billion or $0.02", "+1 555-123-4567 ext. 89",
          "john@example.com or https://example.com"})
        for (const auto& token : classified("en", text)) collectNames(token, names);
    const std::set<std::string> vocabulary{
        "tokens", "name", "cardinal", "ordinal", "fraction", "decimal", "date", "time", "measure", "money",
        "telephone", "electronic", "integer", "negative", "integer_part", "fractional_part", "numerator",
        "denominator", "day", "month", "year", "quantity", "units", "currency_maj", "currency_min", "text", "hours",
        "minutes", "seconds", "suffix", "zone", "country_code", "number_part", "extension", "protocol", "username",
        "domain", "morphosyntactic_features", "preserve_order"};
    // Equality checks both directions: a listed name that these texts no longer produce fails, and
    // so does a name that is produced but not listed. A new field therefore needs an entry above,
    // and a sample text that brings it out.
    EXPECT_EQ(names, vocabulary);
}

TEST(BuiltInGrammars, VerbalizeADateWrittenYearFirstInTheOrderTheDriverFinds) {
    // No marker: the driver tries the orders until the verbalizer reads month, day, year.
    const auto tokens = classified("en", "2024-01-05");
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(fieldNames(inner(tokens[0])), (std::vector<std::string>{"year", "month", "day"}));
    // In the sequence of field_orders, year, month, day is followed by year, day, month, then
    // month, year, day, and fourth of the six by month, day, year, the order heard in this result.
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
        // The ordinal is the last token in both shapes, alone in "3." and after the article in
        // "der 3.", and its value has no full stop, since the mark is part of how the ordinal is
        // written.
        EXPECT_EQ(inner(tokens.back()), (TokenField{"ordinal", std::vector<TokenField>{{"integer", ordinal}}})) << text;
        // A space in the text means an article in front: "3." must give one token, "am 3." two.
        EXPECT_EQ(tokens.size(), text.find(' ') == std::string::npos ? 1u : 2u) << text;
    }
}

TEST(BuiltInGrammars, ReadChineseAndJapaneseWithoutMarksToCutAtWholeAndFullWidthDigitsAsAscii) {
    struct Row {
        const char* code;
        std::string clause;  // no full stop, comma or space anywhere
    };
    const Row rows[] = {{"zh", "我有3只猫和12本书"}, {"ja", "猫が3匹と本が12冊"}};
    for (const auto& row : rows) {
        const auto grammars = builtIn(row.code);
        // Each clause is 24 bytes, seven characters of three bytes and three digits, so it fits
        // the bound of 64 and is read whole. That reading is the unit the long text is measured
        // against.
        const auto spoken = normalize_unspaced(grammars, row.clause, 64);
        // A clause handed back unread would still match its own repetitions below, so the digits
        // must be seen to be gone first.
        EXPECT_EQ(spoken.find_first_of("0123456789"), std::string::npos) << row.code << ": " << spoken;
        std::string text, expected;
        // Forty clauses make 960 bytes, fifteen times the bound, so at least fourteen cuts are
        // needed, and 64 is no multiple of 24. The expected text holds only if a cut neither
        // changes a reading nor adds anything at the joint.
        for (int i = 0; i < 40; ++i) text += row.clause, expected += spoken;
        // Past the bound: cut between characters, never inside "12", and every number read.
        EXPECT_EQ(normalize_unspaced(grammars, text, 64), expected) << row.code;
        // The escaped bytes are the full-width digits 1, 2 and 3, so both calls must end in the
        // same reading.
        EXPECT_EQ(normalize_unspaced(grammars, "\xef\xbc\x91\xef\xbc\x92本和\xef\xbc\x93本", 64),
                  normalize_unspaced(grammars, "12本和3本", 64)) << row.code;
    }
    // Tests both ends of the range: U+FF10 and U+FF19 become 0 and 9, while the very next code
    // point, the full-width colon U+FF1A, stays as it is, whether typed or escaped.
    EXPECT_EQ(with_ascii_digits("\xef\xbc\x90\xef\xbc\x99：\xef\xbc\x9a"), "09：\xef\xbc\x9a");
    // Asks the language's own normalizer this time, so its route to the digit conversion is
    // covered as well as the free functions.
    EXPECT_EQ(normalizerFor("zh")->normalize("\xef\xbc\x91\xef\xbc\x92本"), normalizerFor("zh")->normalize("12本"));
}

TEST(BuiltInGrammars, AreMembersInTheFormatTheEngineReads) {
    // Turning an index into a member relies on the enumerators running from 0 to
    // grammarMemberCount - 1 without a gap.
    for (std::size_t index = 0; index < grammarMemberCount; ++index) {
        const auto member = static_cast<GrammarMember>(index);
        const auto facts = readMemberFacts(memberBytes(member));
        ASSERT_TRUE(facts) << memberFileName(member);
        EXPECT_TRUE(facts->meetsEngineFormat()) << describe(memberFileName(member), *facts);
        // Two members with their bytes exchanged would both be in the right format; the stored
        // name tells them apart.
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
    // Input and output labels share one range: "a" is what this grammar reads, and "y" lies past
    // the "x" it answers with.
    EXPECT_EQ(facts->largestLabel, 'y');
    // The loader ends the process on these same two files; the reader must answer with nothing
    // instead, so that a caller can report the member.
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
    // The file can be read, so its facts come back, and only the format check turns it down. This
    // keeps a broken member distinct from a readable one the engine does not take.
    EXPECT_FALSE(negativeFacts->meetsEngineFormat());
}

}  // namespace
}  // namespace textnorm::fst
