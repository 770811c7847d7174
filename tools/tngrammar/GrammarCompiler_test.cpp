// The grammar compiler: what each construct of the source form accepts and writes (compiled,
// then read and applied by the library's own engine), and the faults it reports with their place.
#include "tools/tngrammar/GrammarCompiler.hpp"

#include "TextNorm/fst/OpenFst.hpp"
#include "TextNorm/fst/engine.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tngrammar {
namespace {

// Gives each test a folder of its own, named after the random seed and the test, so tests that run
// side by side do not overwrite each other's main.grm.
class GrammarCompilerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("tngrammar-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Writes or replaces one file, making its parent folders first. Binary mode keeps "\r\n" as
    // written, which the table test needs. The stream is a temporary that closes at the end of its
    // statement, so the text is on disk before the path is returned.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto path = folder_ / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The best output of export `g` of `source` over `input`.
    std::optional<std::string> run(const std::string& source, const std::string& input) {
        // Every run replaces main.grm, while tables and shared sources written earlier stay beside
        // it and can be named by relative paths.
        const std::string payload = compileExport(write("main.grm", source), "g");
        // The grammar goes back through the library's own release function, on the early return
        // too.
        std::unique_ptr<textnorm::openfst::Grammar, void (*)(textnorm::openfst::Grammar*)> grammar(
            textnorm::openfst::readGrammar(payload.data(), payload.size(), "g"), textnorm::openfst::releaseGrammar);
        EXPECT_TRUE(grammar);
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded above and the run ends here.
        if (!grammar) return std::nullopt;
        return textnorm::fst::apply_grammar(*grammar, input);
    }

    std::filesystem::path folder_;
};

TEST_F(GrammarCompilerTest, CompilesEachConstructToWhatItMeans) {
    struct Case {
        std::string source;
        std::string input;
        // Nothing means that no path reads the whole input: "ab" over "a" stops halfway, and [^
        // a]+ over "bad" fails at the "a".
        std::optional<std::string> output;
    };
    // In the grouped weight row, "one" costs 0.1 + 0.5 = 0.6, "uno" 0 + 0.5 = 0.5 and "un" 0.55,
    // so "uno" wins. Were 0.5 added to the last alternative alone, "one" would win with 0.1. The
    // row [^\r]+ over "r" shows that the escape excludes the carriage return and not the letter.
    const std::vector<Case> cases = {
        {R"(export g = "ab";)", "ab", "ab"},
        {R"(export g = "ab";)", "a", std::nullopt},
        {R"(export g = "a\x41\"\\";)", "aA\"\\", "aA\"\\"},
        {R"(export g = [a-c]+;)", "cab", "cab"},
        {R"(export g = [^ a]+;)", "bcd", "bcd"},
        {R"(export g = [^ a]+;)", "bad", std::nullopt},
        {R"(export g = [\t\n\r]+;)", "\r\n\t", "\r\n\t"},
        {R"(export g = [^\r]+;)", "r", "r"},
        {R"(export g = "x":"yz" "w";)", "xw", "yzw"},
        // The cross product binds tighter than concatenation, postfix tighter than both.
        {R"(export g = "a" ("b":"c")*;)", "abbb", "accc"},
        {R"(export g = "a":"x" "b"+;)", "abb", "xbb"},
        {R"(export g = ("a" | "b")? "c";)", "c", "c"},
        {R"(export g = delete("a") insert("b") "c";)", "ac", "bc"},
        // The cheaper of two readings wins.
        {R"(export g = "1":"one" <2> | "1":"uno" <1>;)", "1", "uno"},
        // A weight after a group weighs every path through it.
        {R"(export g = ("1":"one" <0.1> | "1":"uno") <0.5> | "1":"un" <0.55>;)", "1", "uno"},
        // Composition reads the left side's output.
        {R"(export g = "1":"one" @ ("one":"eins" | "two":"zwei");)", "1", "eins"},
        // Parameters are bound where the definition is called; "f (x)" is no call.
        {R"(wrap(x, y) = insert("<") x insert(y) insert(">"); export g = wrap("a", "|") wrap("b" | "c", "!");)", "ac", "<a|><c!>"},
        {R"(f = "f"; export g = f ("x");)", "fx", "fx"},
        {"# a comment\nexport g = \"a\"; # another\n", "a", "a"},
        // optimize() keeps every path with its weight, and the part still joins the rest.
        {R"(export g = optimize("1":"one" <2> | "1":"uno" <1> | "12":"twelve") " " "x"*;)", "1 xx", "uno xx"},
        {R"(export g = optimize("1":"one" <2> | "1":"uno" <1> | "12":"twelve") " " "x"*;)", "12 ", "twelve "},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.source, c.input), c.output) << c.source << " over " << c.input;
}

// Covers the table's row forms: a comment line, a row without a weight, a weighted row, a line
// ending in "\r\n" and a row with an input only.
TEST_F(GrammarCompilerTest, ReadsTablesAndIncludesBesideTheSource) {
    write("words.tsv", "# digits\n1\tone\n1\twon\t3\n2\ttwo\r\nok\n");
    // The table's path is relative to parts/shared.grm, which names it, and not to main.grm, hence
    // the "../".
    write("parts/shared.grm", "digit_word = table(\"../words.tsv\");\n");
    const std::string source = "include \"parts/shared.grm\";\nexport g = digit_word (\" \" digit_word)*;\n";
    // "1" gives "one" because its weight 0 beats the 3 of "won"; "two" comes out without the "\r";
    // "ok" stands for itself. The spaces are matched as plain text and so are copied.
    EXPECT_EQ(run(source, "1 2 ok"), "one two ok");
}

TEST_F(GrammarCompilerTest, ReportsFaultsWithTheirPlace) {
    write("bad.tsv", "a\tb\tc\td\n");
    write("negative.tsv", "a\tb\t-1\n");
    write("empty.tsv", "# nothing\n");
    // Closes a cycle with the case that includes it: main.grm reads loop.grm, which reads main.grm
    // again.
    write("loop.grm", "include \"main.grm\";\n");
    struct Case {
        std::string source;
        // Only a part of the expected message, since the full one may begin with the temporary
        // folder's path.
        std::string message;
    };
    const std::vector<Case> cases = {
        {"export g = h;", "main.grm:1: 'h' is not defined"},
        {"export g = \"a\" <-1>;", "main.grm:1: weights are never negative"},
        {"f(x) = x;\nexport g = f(\"a\", \"b\");", "main.grm:2: 'f' takes 1 arguments"},
        {"f(x) = x;\nexport g = f;", "'f' needs 1 arguments"},
        {"a = b; b = a; export g = a;", "'a' refers to itself"},
        {"include \"loop.grm\";\nexport g = \"a\";", "include cycle"},
        {"export g = table(\"bad.tsv\");", "bad.tsv:1: a table row has at most three columns"},
        {"export g = table(\"negative.tsv\");", "negative.tsv:1: the weight is not a number of zero or more"},
        {"export g = table(\"empty.tsv\");", "has no rows"},
        {"export g = \"\\x00\";", "byte 0 is the empty label"},
        {"export g = \"a\";\nexport g = \"b\";", "main.grm:2: 'g' is defined twice"},
        {"export g = \"a\"", "main.grm:1: expected ';'"},
        {"export g = [z-a];", "a byte range runs backwards"},
        {"h = \"a\";", "no export 'g'"},
        {"export g = optimize(\"a\", \"b\");", "main.grm:1: optimize takes one expression"},
    };
    // Calls compileExport directly, without applying the grammar, as the fault must come from
    // compiling. An exception of another type is not caught here and fails the test.
    for (const auto& c : cases) {
        try {
            compileExport(write("main.grm", c.source), "g");
            ADD_FAILURE() << "no fault for " << c.source;
        } catch (const GrammarSourceError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

// Separates a language without a source, which gets the null grammar, from a source that lacks the
// role asked for, which is a fault.
TEST_F(GrammarCompilerTest, GivesALanguageWithoutSourcesTheNullGrammar) {
    write("en/en.grm", "export classify = \"a\";\n");
    EXPECT_EQ(memberPayload(folder_, "zh_classify.fst"), nullGrammarPayload());
    EXPECT_NE(memberPayload(folder_, "en_classify.fst"), nullGrammarPayload());
    EXPECT_THROW(memberPayload(folder_, "en_verbalize.fst"), GrammarSourceError);
    // No underscore and no ".fst", so the name is refused before a source is looked for.
    EXPECT_THROW(memberPayload(folder_, "classify"), std::runtime_error);
}

}  // namespace
}  // namespace tngrammar
