#include "TextNorm/fst/driver.hpp"

#include "TextNorm/fst/TestGrammarsFixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace textnorm::fst {
namespace {

using testing::loadFixture;

TokenField text(std::string name, std::string value) { return {std::move(name), std::move(value)}; }
TokenField group(std::string name, std::vector<TokenField> fields) { return {std::move(name), std::move(fields)}; }
TokenField marker() { return {"preserve_order", PreserveOrderMarker{}}; }

TEST(ParseTokenFields, ReadsTaggedStringsAsFarAsTheyGo) {
    struct Case {
        std::string tagged;
        std::vector<TokenField> expected;
    };
    const std::vector<Case> cases = {
        {"tokens { name: \"I\" } tokens { cardinal { integer: \"3\" } }",
         {group("tokens", {text("name", "I")}), group("tokens", {group("cardinal", {text("integer", "3")})})}},
        {"tokens { date { month: \"jan\" preserve_order: true day: \"5\" } }",
         {group("tokens", {group("date", {text("month", "jan"), marker(), text("day", "5")})})}},
        // A quote followed by anything but a space stays in the value.
        {"name: \"say \"hi\"there\" x: \"y\"", {text("name", "say \"hi\"there"), text("x", "y")}},
        // A value that never closes runs to the end.
        {"name: \"open", {text("name", "open")}},
        // Unicode white space separates fields; a name is ASCII.
        {"a:\u00A0\"b\" \u2003c { }", {text("a", "b"), group("c", {})}},
        // A name followed by neither ":" nor "{" opens a group all the same; parsing stops where
        // no name is.
        {"kind tokens { name: \"x\" } ! later: \"y\"", {group("kind", {group("tokens", {text("name", "x")})})}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_token_fields(c.tagged), c.expected) << c.tagged;
}

TEST(ParseTokenFields, LeavesTheCursorBeforeTheClosingBraceOfItsLevel) {
    const std::u32string tagged = U"a: \"1\" } b: \"2\"";
    std::size_t cursor = 0;
    EXPECT_EQ(parse_token_fields(tagged, cursor), std::vector<TokenField>{text("a", "1")});
    EXPECT_EQ(tagged.substr(cursor), U"} b: \"2\"");
}

TEST(FieldOrders, AreEveryPermutationWithEachElementFirstInTurn) {
    const auto a = text("a", "1"), b = text("b", "2"), c = text("c", "3");
    const std::vector<std::vector<TokenField>> expected = {{a, b, c}, {a, c, b}, {b, a, c}, {b, c, a}, {c, a, b}, {c, b, a}};
    EXPECT_EQ(field_orders({a, b, c}), expected);
    EXPECT_EQ(field_orders({a}), std::vector<std::vector<TokenField>>{{a}});
}

TEST(SerializeOrders, WritesTheCandidatesInTheOrderTheyAreTried) {
    const auto time = group("time", {text("hours", "3"), text("minutes", "30")});
    EXPECT_EQ(serialize_orders({group("tokens", {time})}),
              (std::vector<std::string>{" tokens {  time { hours: \"3\" minutes: \"30\"  }  } ",
                                        " tokens {  time { minutes: \"30\" hours: \"3\"  }  } "}));
    // The marker fixes its own level only: the nested group is still reordered.
    const auto date = group("date", {text("day", "5"), group("y", {text("p", "1"), text("q", "2")}), marker()});
    EXPECT_EQ(serialize_orders({date}),
              (std::vector<std::string>{" date { day: \"5\"  y { p: \"1\" q: \"2\"  } preserve_order: true  } ",
                                        " date { day: \"5\"  y { q: \"2\" p: \"1\"  } preserve_order: true  } "}));
}

TEST(FirstAccepted, StopsAtTheFirstCandidateAccepted) {
    std::vector<TokenField> eight;
    for (char name = 'a'; name < 'i'; ++name) eight.push_back(text(std::string(1, name), "v"));
    int tried = 0;
    const auto second = first_accepted(eight, [&](const std::string& candidate) -> std::optional<std::string> {
        return ++tried == 2 ? std::optional(candidate) : std::nullopt;
    });
    EXPECT_EQ(tried, 2);
    EXPECT_EQ(second, "a: \"v\" b: \"v\" c: \"v\" d: \"v\" e: \"v\" f: \"v\" h: \"v\" g: \"v\" ");
    tried = 0;
    EXPECT_EQ(first_accepted(eight, [&](const std::string&) { return ++tried, std::optional<std::string>(); }), std::nullopt);
    EXPECT_EQ(tried, 40320);
}

TEST(VerbalizeToken, TriesFieldOrdersUntilTheVerbalizerAcceptsOne) {
    const auto verbalizer = loadFixture("en_verbalize.fst");
    const auto token = [](const std::string& tagged) { return parse_token_fields(tagged).at(0); };
    struct Case {
        const char* tagged;
        const char* spoken;
    };
    const std::vector<Case> cases = {
        // Accepted in its second order only: hours, suffix, minutes.
        {"tokens { time { hours: \"3\" minutes: \"30\" suffix: \"PM\" } }", "three thirty PM"},
        // Marked: its own order, and no other.
        {"tokens { date { month: \"january\" day: \"five\" preserve_order: true } }", "january fifth"},
        {"tokens { date { day: \"five\" month: \"january\" preserve_order: true } }", ""},
        // No candidate fits: the token adds nothing.
        {"tokens { cardinal { integer: \"12\" } }", ""},
        {"tokens { name: \"cats.\" }", "cats."},
    };
    for (const auto& c : cases) EXPECT_EQ(verbalize_token(*verbalizer, token(c.tagged)), c.spoken) << c.tagged;
}

TEST(PunctuationSpacing, FollowsTheInputAfterVerbalization) {
    struct Case {
        const char* input;
        const char* verbalized;
        const char* expected;
    };
    const std::vector<Case> cases = {
        // Every " ." and the like is detached first, then put back where the input had it.
        {"Hello .", "Hello .", "Hello ."},
        {"a,b", "a , b", "a,b"},
        {"Wait ! Why ? Now ; then : end", "Wait ! Why ? Now ; then : end", "Wait ! Why ? Now ; then : end"},
        // A " ." left by verbalization becomes "." even when the input had the space: the input's
        // two periods and the output's one do not line up and their neighbours differ.
        {"Pay 3.5 .", "Pay three point five .", "Pay three point five."},
        // A pair of grave accents in the input stands for a double quote.
        {"say ``hi``", "say \" hi \"", "say \"hi\""},
        {"say hi", "say \" hi \"", "say \" hi \""},
        {"a - b", "a -b", "a - b"},
        // A mark the input does not have keeps the output's spacing.
        {"x", "a ( b", "a ( b"},
        // A markup tag keeps the tokens' spacing inside and around it; marks outside it still
        // follow the input.
        {"<pitch=-.3>12 12</pitch>", "<pitch=-.3> twelve twelve </pitch>", "<pitch=-.3> twelve twelve </pitch>"},
        {"go <noise/> home,ok", "go <noise/> home , ok", "go <noise/> home,ok"},
        {"a<b, c>d", "a < b , c > d", "a<b, c>d"},
        // A comma between two digits that the reading kept parts two numbers: a space follows it;
        // between a digit and a letter the input's spacing holds.
        {"9000,000th", "nine thousand , zero zero zero th", "nine thousand, zero zero zero th"},
        {"1,2", "one,two", "one, two"},
        {"12,again", "twelve , again", "twelve,again"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(restore_punctuation_spacing(c.input, detach_punctuation(c.verbalized)), c.expected)
            << c.input << " / " << c.verbalized;
    // Over the whole text, whatever token a space belongs to: a comma a grammar wrote apart inside
    // one reading is put against the word before it too.
    EXPECT_EQ(detach_punctuation("a . b , c ! d ? e ; f : g  ."), "a. b, c! d? e; f: g .");
    EXPECT_EQ(detach_punctuation("eins komma zwei , drei komma vier ."), "eins komma zwei, drei komma vier.");
}

class NormalizeWith : public ::testing::Test {
protected:
    GrammarHandle classify = loadFixture("en_classify.fst");
    GrammarHandle verbalize = loadFixture("en_verbalize.fst");
    GrammarHandle postprocess = loadFixture("en_postprocess.fst");

    std::string normalize(std::string_view text, std::string_view joiner = " ") const {
        return normalize_with({*classify, *verbalize, postprocess.get(), joiner}, text);
    }
};

TEST_F(NormalizeWith, VerbalizesEachTokenAndJoinsThePieces) {
    EXPECT_EQ(normalize("I have 3 cats."), "I have three cats.");
    EXPECT_EQ(normalize("I have 12 cats."), "I have cats.");
    EXPECT_EQ(normalize("a b", ""), "ab");
    EXPECT_EQ(normalize("a , b"), "a , b");
}

TEST_F(NormalizeWith, HandsBackTextTheClassifierCannotTagByteForByte) {
    for (const std::string text : {"  two  spaces  ", "", "tab\there"}) EXPECT_EQ(normalize(text), text);
    const std::string longWord(10000, 'x');
    EXPECT_EQ(normalize(longWord + " 9"), longWord + " nine");
}

TEST_F(NormalizeWith, ALongTextGoesSentenceBySentenceKeepingTheSpaceBetween) {
    const LoadedGrammars grammars{*classify, *verbalize, postprocess.get(), " "};
    struct Row {
        std::string text;
        std::string spoken;
    };
    const Row rows[] = {
        // Within the bound: whole, as normalize_with reads it.
        {"I have 3 cats.", "I have three cats."},
        {"I have 3 cats.  I have 3 cats.\nI have 3 cats. ", "I have three cats.  I have three cats.\nI have three cats. "},
        // A sentence past the bound is cut at spaces; a word past it is kept as written.
        {"I have 3 cats and 3 cats and 3 cats", "I have three cats and three cats and three cats"},
        {"I have 3 " + std::string(40, 'x') + " 9", "I have three " + std::string(40, 'x') + " nine"},
    };
    for (const auto& row : rows) EXPECT_EQ(normalize_in_pieces(grammars, row.text, 20), row.spoken) << row.text;
    EXPECT_EQ(normalize_in_pieces(grammars, "  two  spaces  ", 20), normalize("  two  spaces  "));
}

}  // namespace
}  // namespace textnorm::fst
