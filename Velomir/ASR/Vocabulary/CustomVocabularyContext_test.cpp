/*
 * Pins down how vocabulary files become terms, warnings and thresholds. The first tests call
 * sanitize, the term constructor and the JSON encoder directly; the later ones go through
 * CustomVocabularyContext::load, with stored test data or with files written into a temporary
 * folder. Log output is part of what is checked: a LogCapture is set up before the load, and its
 * messages are compared whole and in order, so a changed wording or an extra line fails the test.
 */
#include "Velomir/ASR/Vocabulary/CustomVocabularyConfig.hpp"
#include "Velomir/ASR/Vocabulary/CustomVocabularyContext.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONReading.hpp"
#include "Velomir/ASR/Vocabulary/testdata/TestdataFiles.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <cmath>

namespace velomir {
namespace {
namespace fs = std::filesystem;

fs::path testdata(const char* name) { return testing::vocabularyTestdata(name); }

using Warnings = std::vector<std::string>;
// These repeat the warning texts of sanitize character for character, so rewording one there means
// changing it here.
const std::string kControl = "contains control characters", kDiacritics = "contains diacritics - consider adding ASCII alias",
                  kNumbers = "contains numbers", kUnusual = "contains unusual characters";

// Warnings are compared as a list, which fixes their order: control characters, diacritics,
// numbers, unusual characters. The last row sets off three at once, with its accent, its digit and
// its plus signs.
TEST(CustomVocabularySanitizeTest, WarnsInOrderAndDropsOnlyWhatControlCharactersBring) {
    const struct {
        const char* text;
        const char* sanitized;
        Warnings warnings;
    } rows[] = {
        {"Caf\u00e9", "Caf\u00e9", {kDiacritics}},
        {"Cafe\u0301", "Cafe\u0301", {kDiacritics}},
        {"O'Brien-Smith", "O'Brien-Smith", {}},
        {"R2-D2", "R2-D2", {kNumbers, kUnusual}},
        {"two\twords", "twowords", {kControl}},
        {"line\nfeed\r\n", "linefeed", {kControl}},
        {"non\u00a0breaking", "non\u00a0breaking", {}},               // a space without a control kept
        {"a\u00a0b\tc d", "abc d", {kControl}},                        // with one, only the blank stays
        {"zero\u200bwidth", "zero\u200bwidth", {kControl, kUnusual}},  // a format character is kept
        {"   ", "   ", {}},                                             // never trimmed
        {"\n\n\n", "", {kControl}},
        {"C++ 3\u00e9", "C++ 3\u00e9", {kDiacritics, kNumbers, kUnusual}},
    };
    for (const auto& row : rows) {
        const auto result = CustomVocabularyContext::sanitize(row.text);
        EXPECT_EQ(result.text, row.sanitized) << row.text;
        EXPECT_EQ(result.warnings, row.warnings) << row.text;
    }
}

TEST(CustomVocabularyTermTest, ConstructionClampsTheSimilarityAndJSONKeepsTheFieldOrder) {
    // NaN has no place in an ordering, so its row fixes the outcome: it must end at the lower
    // bound, 0.
    const struct {
        float given, kept;
    } rows[] = {{1.7f, 1.0f}, {-0.2f, 0.0f}, {NAN, 0.0f}, {0.25f, 0.25f}};
    for (const auto& row : rows)
        EXPECT_EQ(CustomVocabularyTerm("x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, row.given).minSimilarity,
                  row.kept);
    const CustomVocabularyTerm term("\u00c9T\u00c9", 2.5f, std::vector<std::string>{"ete"}, std::vector<int>{1, 2},
                                    std::vector<int>{3}, 0.52f);
    // Lowercasing has to cover more than ASCII, or the two accented capitals would stay as they
    // are.
    EXPECT_EQ(term.textLowercased, "\u00e9t\u00e9");
    EXPECT_EQ(term.encodeJSON(),
              R"({"text":"ÉTÉ","weight":2.5,"aliases":["ete"],"tokenIds":[1,2],"ctcTokenIds":[3],"minSimilarity":0.52})");
    // Optional fields that are not set leave no key behind, not even a null.
    EXPECT_EQ(CustomVocabularyTerm("k8s").encodeJSON(), R"({"text":"k8s"})");

    CustomVocabularyConfig config;
    config.terms = {CustomVocabularyTerm("k8s")};
    config.minSimilarity = 0.6f;
    config.minTermLength = 2;
    EXPECT_EQ(config.encodeJSON(), R"({"terms":[{"text":"k8s"}],"minSimilarity":0.6,"minTermLength":2})");
    // The round trip compares floats exactly, so 0.6 as written must read back as the same float
    // that was stored.
    EXPECT_EQ(CustomVocabularyConfig::decodeJSON(config.encodeJSON()), config);
}

TEST(CustomVocabularyLoadTest, TheJSONFormLogsEveryWarningAndSkipsEmptyTerms) {
    testing::LogCapture log("CustomVocabulary");
    const auto context = CustomVocabularyContext::load(testdata("edge.json"));
    std::vector<std::string> texts;
    for (const auto& term : context.terms) texts.push_back(term.text);
    // The term made of line breaks alone is missing, while the one of three blanks is still there,
    // since nothing trims it.
    EXPECT_EQ(texts, (std::vector<std::string>{"Caf\u00e9", "R2-D2", "O'Brien-Smith", "twowords", "linefeed",
                                               "non\u00a0breaking", "   "}));
    EXPECT_EQ(context.terms[0].minSimilarity, 1.0f);
    EXPECT_EQ(context.terms[0].weight, 8.0f);
    EXPECT_EQ(context.terms[1].minSimilarity, 0.0f);
    EXPECT_EQ(context.terms[2].aliases, std::vector<std::string>{"obrien"});
    EXPECT_EQ(context.terms[3].textLowercased, "twowords");
    // Token ids given in the file stay with their term even though sanitize changed its text to
    // "linefeed".
    EXPECT_EQ(context.terms[4].tokenIds, (std::vector<int>{5, 6}));
    EXPECT_EQ(context.terms[5].ctcTokenIds, (std::vector<int>{1, 2}));
    // Reusing context.terms makes this a check of the thresholds alone. The literals stand for the
    // defaults, so a changed default shows up here.
    EXPECT_EQ(context, (CustomVocabularyContext{context.terms, 0.5f, -12.0f, 0.52f, 0.54f, 3}));
    // The terms as read, but no control character of the file reaches the log's terminal.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "Term 'Caf\u00e9': " + kDiacritics,
                                  "Term 'R2-D2': contains numbers, contains unusual characters",
                                  "Term 'two\uFFFDwords': " + kControl,
                                  "Term 'line\uFFFDfeed': " + kControl,
                                  "Term '\uFFFD\uFFFD\uFFFD': " + kControl,
                                  "Term '\uFFFD\uFFFD\uFFFD' is empty after sanitization, skipping",
                              }));
}

TEST(CustomVocabularyLoadTest, TheTextFormTakesCanonicalTermsWithTrimmedAliasesSilently) {
    testing::LogCapture log("CustomVocabulary");
    const auto context = CustomVocabularyContext::load(testdata("simple.txt"));
    // An assertion that stops the test, because the next line indexes the first term.
    ASSERT_EQ(context.terms.size(), 1u);
    EXPECT_EQ(context.terms[0], CustomVocabularyTerm("Kubernetes", 10.0f, std::vector<std::string>{"kube", "k8s"}));
    EXPECT_TRUE(log.messages().empty());
    EXPECT_EQ(context, (CustomVocabularyContext{context.terms, 0.5f, -12.0f, 0.52f, 0.54f, 3}));
}

class CustomVocabularyFileTest : public ::testing::Test {
protected:
    // Returns the path, so a call can be nested in load(). Calls that give no name share one file,
    // and each replaces what the one before it wrote.
    fs::path write(const std::string& text, const std::string& name = "vocabulary") {
        const fs::path file = folder.path() / name;
        foundation::writeFileAtomically(file, text);
        return file;
    }
    // GoogleTest builds a new fixture object for each test, so files do not carry over from one
    // test to another.
    testhub::TemporaryFolder folder;
};

TEST_F(CustomVocabularyFileTest, TheFirstByteThatIsNotBlankChoosesTheForm) {
    // The parse error proves that the JSON branch was taken: the text form would have accepted
    // this line as a term.
    EXPECT_THROW(CustomVocabularyContext::load(write(" \r\n\t{ \"terms\": [")), nlohmann::json::parse_error);
    EXPECT_TRUE(CustomVocabularyContext::load(write("")).terms.empty());
    EXPECT_TRUE(CustomVocabularyContext::load(write(" \n\t\n")).terms.empty());
    EXPECT_EQ(CustomVocabularyContext::load(write("\xEF\xBB\xBF{\"terms\": [{\"text\": \"a\"}]}")).terms.size(), 1u);
    // One file combines a byte-order mark, CRLF endings, a comment and padding around the colon
    // and comma. The blank piece before the comma must not become an alias, which leaves "cafe"
    // alone.
    const auto text = CustomVocabularyContext::load(write("\xEF\xBB\xBFplain\r\n#note\r\n  caf\u00e9 au lait :  ,cafe  \r\n"));
    ASSERT_EQ(text.terms.size(), 2u);
    EXPECT_EQ(text.terms[0].text, "plain");  // without the byte-order mark
    EXPECT_EQ(text.terms[1], CustomVocabularyTerm("caf\u00e9 au lait", 10.0f, std::vector<std::string>{"cafe"}));

    EXPECT_THROW(CustomVocabularyContext::load(write(R"({"alpha": 0.7})")), foundation::JSONReadError);
    EXPECT_THROW(CustomVocabularyContext::load(write(R"({"terms": [{"weight": 2}]})")), foundation::JSONReadError);
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so it must be refused and
    // not turn into infinity.
    for (const char* infinite : {R"({"terms": [{"text": "a", "weight": 1e39}]})", R"({"terms": [], "alpha": -1e39})"})
        EXPECT_THROW(CustomVocabularyContext::load(write(infinite)), foundation::JSONReadError) << infinite;
    // 1.5 is a valid JSON number but not an integer, and it must not be rounded into a token id.
    EXPECT_THROW(CustomVocabularyContext::load(write(R"({"terms": [{"text": "a", "tokenIds": [1.5]}]})")),
                 foundation::JSONReadError);
    // An empty term list is valid, and the two thresholds given replace their defaults while the
    // other three keep theirs.
    const auto empty = CustomVocabularyContext::load(write(R"({"terms": [], "minCtcScore": -9, "minTermLength": 5})"));
    EXPECT_EQ(empty, (CustomVocabularyContext{{}, 0.5f, -9.0f, 0.52f, 0.54f, 5}));
}

TEST_F(CustomVocabularyFileTest, HostileFilesFailNamingTheFileAndOverlongTermsAreDropped) {
    EXPECT_THROW(CustomVocabularyContext::load(folder.path() / "absent.txt"), foundation::Error);
    const fs::path huge = folder.path() / "huge.txt";
    // Growing a one-byte file gives 16777217 bytes, one past the limit, without writing them out.
    // The rename then frees the default name for later write() calls.
    fs::resize_file(write("x"), CustomVocabularyContext::maximumFileBytes + 1);
    fs::rename(folder.path() / "vocabulary", huge);
    const fs::path fifo = folder.path() / "pipe.txt";
    // A blocking open of a pipe that has no writer would wait, so this row also shows that the
    // kind of file is checked before any such wait.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Row {
        std::string name;
        fs::path file;
        std::string message;  // how the error begins
    };
    // The explicit length 8 keeps the NUL bytes, at which a plain C string would end. That content
    // is otherwise valid UTF-8, so the NUL test must catch it. In the other text row, 0xE9
    // announces a longer sequence that the line feed breaks off, so the UTF-8 test does.
    const Row rows[] = {
        {"oversized", huge, "Cannot read the vocabulary " + huge.string()},
        {"pipe", fifo, "Not a regular file: " + fifo.string() + " is a pipe"},
        {"device", "/dev/zero", "Not a regular file: /dev/zero is a character device"},
        {"binary", write(std::string("\x7f" "ELF\x02\x01\0\0", 8) + std::string(100000, 'a'), "binary"),
         "The vocabulary " + (folder.path() / "binary").string() + " is neither JSON nor a list of terms in UTF-8 text"},
        {"latin-1", write("caf\xe9\n", "latin1"),
         "The vocabulary " + (folder.path() / "latin1").string() + " is neither JSON nor a list of terms in UTF-8 text"},
    };
    for (const auto& row : rows) {
        try {
            CustomVocabularyContext::load(row.file);
            // Records a failure without leaving the loop, so the remaining rows still run.
            ADD_FAILURE() << row.name << " loaded";
        } catch (const foundation::Error& error) {
            // Just the beginning is compared, as some messages go on, for example with the byte
            // count of the oversized file.
            EXPECT_EQ(std::string(error.what()).substr(0, row.message.size()), row.message) << row.name;
            EXPECT_EQ(error.filePath(), row.file) << row.name;
        }
    }

    // Capturing starts after the failing loads, so the list below holds messages of the next two
    // loads alone.
    testing::LogCapture log("CustomVocabulary");
    const std::string page(300, 'w');
    // The short neighbour shows that an overlong term is dropped by itself and does not end the
    // load.
    const auto text = CustomVocabularyContext::load(write("kept\n" + page + "\n"));
    ASSERT_EQ(text.terms.size(), 1u);
    // The escape character is a control but not white space, so its term is kept; the log must
    // show a replacement character in its place.
    const auto json = CustomVocabularyContext::load(
        write(R"({"terms": [{"text": ")" + page + R"("}, {"text": "fake\u001b[2Jline"}, {"text": "kept"}]})"));
    ASSERT_EQ(json.terms.size(), 2u);
    const std::string tooLong = "Term '" + std::string(40, 'w') + "\u2026' is longer than 256 characters, skipping";
    // The overlong message is expected twice, once from the text form and once from the JSON form,
    // which both log it.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  tooLong, tooLong,
                                  "Term 'fake\uFFFD[2Jline': contains control characters, contains numbers, contains unusual characters"}));
}

}  // namespace
}  // namespace velomir
