/*
 * Checks the vocabulary reader and both ways of encoding, mostly on short texts passed to
 * fromText, with real files only for the path constructor. Failures are compared by their full
 * message, or by its start where the system supplies the rest. Warnings are read from captured
 * stderr.
 */
#include "Velomir/TTS/LuxTTS/LuxTtsTokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/TTS/LuxTTS/LuxTtsError.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

namespace velomir {
namespace {

// Returns "(read)" for accepted text, so a row that wrongly parses shows up as an ordinary
// mismatch.
std::string failureOf(std::string_view text) {
    try {
        LuxTtsTokenizer::fromText(text);
    } catch (const LuxTtsError& error) {
        EXPECT_EQ(error.errorCase(), LuxTtsError::Case::tokenizerFailed);
        return error.what();
    }
    return "(read)";
}

TEST(LuxTtsTokenizerTest, MalformedVocabulariesFailWithTheLineOrTokenAtFault) {
    // The first row's empty token is a valid line, so only the missing pad fails. A CRLF does not
    // end a line, which is why that message repeats the whole text. 4294967296 is 2^32, too large
    // for 32 bits, and a minus sign is refused even in "-0". A repeated token fails although its
    // id is the same.
    const struct {
        std::string text;
        std::string failure;
    } cases[] = {
        {"\t5\n", "LuxTTS tokenizer failure: tokens.txt has no pad token '_'"},
        {"_\t0\r\na\t1\r\n", "LuxTTS tokenizer failure: malformed tokens.txt line: _\t0\r\na\t1\r\n"},
        {"_\t0\na\t1\tmore\n", "LuxTTS tokenizer failure: malformed tokens.txt line: a\t1\tmore"},
        {"_\t0\na\t\n", "LuxTTS tokenizer failure: malformed tokens.txt line: a\t"},
        {"_\t0\nab\n", "LuxTTS tokenizer failure: malformed tokens.txt line: ab"},
        {"_\t0\na\t4294967296\n", "LuxTTS tokenizer failure: malformed tokens.txt line: a\t4294967296"},
        {"_\t0\na\t1x\n", "LuxTTS tokenizer failure: malformed tokens.txt line: a\t1x"},
        {"_\t0\nb\t-2\n", "LuxTTS tokenizer failure: malformed tokens.txt line: b\t-2"},
        {"_\t0\nb\t-0\n", "LuxTTS tokenizer failure: malformed tokens.txt line: b\t-0"},
        {"_\t0\na\t3\na\t3\n", "LuxTTS tokenizer failure: duplicate token: a"},
    };
    for (const auto& row : cases) EXPECT_EQ(failureOf(row.text), row.failure) << row.text;
}

TEST(LuxTtsTokenizerTest, ReadsTokensWithPlusSignsBlanksAndALastLineWithoutLineFeed) {
    // The empty line is skipped, while " \t7" defines the space as a token, leaving five entries.
    // 2147483647 is the largest 32-bit id, and "a" and "ɹ" may share id 3.
    const auto tokenizer = LuxTtsTokenizer::fromText("_\t0\n\n \t7\na\t+3\nb\t2147483647\nɹ\t3");
    EXPECT_EQ(tokenizer.padId(), 0);
    EXPECT_EQ(tokenizer.tokenToId().size(), 5u);
    EXPECT_EQ(tokenizer.tokenToId().at(" "), 7);
    EXPECT_EQ(tokenizer.tokenToId().at("a"), 3);
    EXPECT_EQ(tokenizer.tokenToId().at("b"), 2147483647);
    EXPECT_EQ(tokenizer.encode(std::vector<std::string>{"a", "zz", "ɹ"}), (std::vector<std::int32_t>{3, 3}));
}

TEST(LuxTtsTokenizerTest, EncodesScalarByScalarAndNamesUnknownSymbolsOnce) {
    const auto tokenizer = LuxTtsTokenizer::fromText("_\t0\na\t1\nb\t2\n\u0301\t9\n");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tokenizer.encode("ab"), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tokenizer.encode("zayzb"), (std::vector<std::int32_t>{1, 2}));
    const auto warning = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(warning.find("[Velomir.LuxTtsTokenizer] Skipped OOV phoneme tokens: y z\n"), std::string::npos)
        << warning;
    // A second search from just past the first hit finds nothing: one warning covers all unknown
    // symbols of a call.
    EXPECT_EQ(warning.find("Skipped", warning.find("Skipped") + 1), std::string::npos);

    // A base letter and its combining mark are two symbols.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(tokenizer.encode("a\u0301"), (std::vector<std::int32_t>{1, 9}));
    ::testing::internal::GetCapturedStderr();
}

TEST(LuxTtsTokenizerTest, AnUnreadableFileNamesItsPath) {
    // The process id keeps parallel runs from sharing a path.
    const auto missing = std::filesystem::temp_directory_path() / ("no-tokens-" + std::to_string(::getpid()));
    try {
        LuxTtsTokenizer tokenizer(missing);
        FAIL() << "read a missing file";
    } catch (const LuxTtsError& error) {
        // rfind at position 0 tests for a prefix, leaving the reason after the path open.
        EXPECT_EQ(std::string(error.what()).rfind("LuxTTS tokenizer failure: cannot read " + missing.string() + ": ", 0),
                  0u)
            << error.what();
    }
    const auto file = missing.string() + ".txt";
    foundation::writeFileAtomically(file, std::string_view("_\t4\n"));
    // The id 4 differs from the member's initial 0, so it must have come from the file.
    EXPECT_EQ(LuxTtsTokenizer(file).padId(), 4);
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace velomir
