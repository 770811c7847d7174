/*
 * Runs the engine over small fixture grammars and checks the text it answers, that its own search
 * builds the same composition as OpenFst's, that threads sharing one grammar get equal answers,
 * and that loading bytes that are no grammar ends the process. The grammars come from loadFixture,
 * except in the last test, which hands raw fixture bytes to load_grammar.
 */
#include "TextNorm/fst/engine.hpp"

#include "TextNorm/fst/OpenFst.hpp"
#include "TextNorm/fst/TestGrammarsFixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace textnorm::fst {
namespace {

using testing::fixtureBytes;
using testing::loadFixture;

// The text is a std::string so that a row can hold a zero byte, with its length given; an expected
// nullopt covers both no path and an empty output.
struct ApplyCase {
    const char* grammar;
    std::string text;
    std::optional<std::string> expected;
};

TEST(ApplyGrammar, ReadsTheBestPathOfGrammarsAsFstcompileWritesThem) {
    const std::vector<ApplyCase> cases = {
        {"tie.fst", "a", "x"},                   // equal totals: the lower-numbered final state
        {"tie.fst", "b", std::nullopt},          // no path for the text
        {"tie.fst", "", std::nullopt},           // the empty text has no path either
        {"tie.fst", std::string("a\0", 2), std::nullopt},  // byte 0 is no symbol of a text
        {"epsilon-output.fst", "a", std::nullopt},  // a path writing only epsilons
        {"byte-ff.fst", "a", "\xEF\xBF\xBD"},    // malformed output becomes U+FFFD
        {"epsilon-cycle.fst", "a", "x"},         // a zero-weight epsilon cycle still answers
        {"epsilon-cycle.fst", "ab", "xz"},
        {"negative-cycle.fst", "a", std::nullopt},  // back pointers that circle give nothing
        {"en_postprocess.fst", "a , b , c", "a, b, c"},
        {"en_postprocess.fst", "a b ,", "a b,"},
        {"en_classify.fst", "I have 3 cats.",
         "tokens { name: \"I\" } tokens { name: \"have\" } tokens { cardinal { integer: \"3\" } } "
         "tokens { name: \"cats.\" } "},
    };
    for (const auto& c : cases) {
        const auto grammar = loadFixture(c.grammar);
        EXPECT_EQ(apply_grammar(*grammar, c.text), c.expected) << c.grammar << " over \"" << c.text << "\"";
    }
}

// The engine's own search against OpenFst's composition on the grammars with ties and cycles.
TEST(ApplyGrammar, ComposesTiesAndCyclesAsOpenFstDoes) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"tie.fst", {"a", "b", ""}},
        {"epsilon-output.fst", {"a", "aa"}},
        {"epsilon-cycle.fst", {"a", "ab", "b", ""}},
        {"negative-cycle.fst", {"a", "aa"}},
        {"en_classify.fst", {"I have 3 cats.", "12 34", "x"}},
    };
    for (const auto& [name, texts] : cases) {
        const auto grammar = loadFixture(name);
        for (const auto& text : texts)
            EXPECT_EQ(openfst::compositionListing(*grammar, text, openfst::Composition::searched),
                      openfst::compositionListing(*grammar, text, openfst::Composition::whole))
                << name << " over \"" << text << "\"";
    }
}

TEST(ApplyGrammar, GivesTheSameAnswersFromManyThreadsAtOnce) {
    const auto grammar = loadFixture("en_classify.fst");
    const std::string text = "I have 3 cats and 4 dogs.";
    const auto expected = apply_grammar(*grammar, text);
    // Without this, eight empty answers would equal an empty expected one and the test would pass.
    ASSERT_TRUE(expected);
    // Sized before the threads start: each writes only its own slot, so no lock is needed and the
    // vector never moves under them.
    std::vector<std::optional<std::string>> answers(8);
    {
        // A jthread joins when destroyed, so the end of this block waits for all eight before the
        // answers are read.
        std::vector<std::jthread> threads;
        for (std::size_t index = 0; index < answers.size(); ++index)
            threads.emplace_back([&, index] {
                // Odd slots take the remembering call and even ones the plain call, four threads
                // of each on one grammar. A slot keeps its last run's answer.
                for (int run = 0; run < 20; ++run)
                    answers[index] = index % 2 ? apply_grammar_remembering(*grammar, text) : apply_grammar(*grammar, text);
            });
    }
    for (const auto& answer : answers) EXPECT_EQ(answer, expected);
}

using LoadGrammarDeathTest = ::testing::Test;

TEST_F(LoadGrammarDeathTest, EndsTheProcessForAMemberThatIsNoGrammar) {
    // This style re-executes the test binary for each death statement instead of going on from a
    // bare fork, so threads in the parent do not matter.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto load = [](const std::string& bytes) {
        load_grammar(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), "en_classify.fst");
    };
    EXPECT_DEATH(load(fixtureBytes("cut/en_classify.fst")), "en_classify.fst: bundled grammar is valid gzip");
    EXPECT_DEATH(load(fixtureBytes("binary/tie.fst")), "bundled grammar is valid gzip");
    // The two inputs above fail while being unpacked; this one unpacks and is refused as an
    // OpenFST binary, so both checks are reached.
    EXPECT_DEATH(load(fixtureBytes("other/en_classify.fst")), "bundled grammar is valid OpenFST binary");
}

}  // namespace
}  // namespace textnorm::fst
