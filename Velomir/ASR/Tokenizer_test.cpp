/*
 * Checks the two ways of loading a vocabulary, the Tokenizer class and readTokenVocabulary,
 * against small files written for each case. The fixture owns a scratch folder that the tests fill
 * with ordinary, broken, oversized and special files. The accepted forms differ: the class refuses
 * an array, while the function takes one.
 */
#include "Velomir/ASR/Tokenizer.hpp"
#include "Velomir/ASR/TokenVocabulary.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

struct TokenizerTest : ::testing::Test {
    // The process id keeps test processes that run at the same time out of each other's folder.
    fs::path folder = fs::temp_directory_path() / ("tokenizer-test-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }
    // Each call replaces the same vocab.json, so a test must finish loading one text before it
    // writes the next.
    fs::path write(const std::string& text) {
        fs::path file = folder / "vocab.json";
        foundation::writeFileAtomically(file, text);
        return file;
    }
};

TEST_F(TokenizerTest, DecodesPiecesAndKeepsControlTokens) {
    Tokenizer tokenizer(write(R"({"0": "<unk>", "1": "\u2581the", "2": "re", "abc": "x",
                                  "1.5": "y", "-1": "minus"})"));
    // The pieces join to a marked "there"; the mark becomes a blank, which trimming removes. In
    // the next check the blank stands inside the text and stays.
    EXPECT_EQ(tokenizer.decode({1, 2}), "there");
    EXPECT_EQ(tokenizer.decode({0, 1}), "<unk> the");
    EXPECT_EQ(tokenizer.decode({}), "");
    EXPECT_EQ(tokenizer.decode({1, 99}), tokenizer.decode({1}));
    EXPECT_EQ(tokenizer.vocab().at("abc"), "x");
    // Four of the six keys are ids: 0, 1, 2 and -1. "abc" and "1.5" are found through vocab()
    // alone.
    EXPECT_EQ(tokenizer.idToToken().size(), 4u);
    EXPECT_EQ(tokenizer.token(-1), "minus");
    EXPECT_EQ(tokenizer.token(99), std::nullopt);

    Tokenizer empty(write("{}"));
    EXPECT_TRUE(empty.vocab().empty());
    EXPECT_EQ(empty.decode({1}), "");
}

TEST_F(TokenizerTest, RefusesFilesThatAreNotObjectsOfStrings) {
    // Covers text that is not JSON, text after a complete object, JSON of the wrong shape, a value
    // that is no string and a number too large for a double.
    for (const char* text : {"not json", "{\"1\": \"a\"} trailing", "[\"a\", \"b\"]", "42", "{\"1\": 7}", "1e999999"}) {
        try {
            Tokenizer tokenizer(write(text));
            FAIL() << text;
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.filePath(), folder / "vocab.json");
        }
    }
    EXPECT_THROW(Tokenizer(folder / "missing.json"), foundation::Error);
}

TEST_F(TokenizerTest, RefusesPipesDevicesAndHugeFilesBeforeReadingThem) {
    const auto fifo = folder / "pipe.json";
    // Nothing ever writes to this pipe, so a loader that opened it in blocking mode would hang the
    // test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto huge = folder / "huge.json";
    { std::ofstream(huge) << "{"; }
    fs::resize_file(huge, maxTokenVocabularyBytes + 1);  // sparse: no disk, no memory
    // /dev/zero never ends and reports no useful size, so a size check alone would not stop it;
    // the file's kind has to be checked too.
    for (const fs::path& file : {fs::path("/dev/zero"), fifo, folder, huge}) {
        try {
            Tokenizer tokenizer(file);
            ADD_FAILURE() << file << " was read";
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.filePath(), file);
        }
    }
}

TEST_F(TokenizerTest, VocabularyFilesAreReadWithoutFailing) {
    // The long keys probe the edges of a signed 64-bit id: 18446744073709551615 lies beyond its
    // range, and -9223372036854775808 is the lowest value it can hold.
    const std::vector<std::string> seeds = {
        R"({"0": "<unk>", "1": "\u2581the", "2": "re", "3": "\u2581\u00e9", "1023": "<|endoftext|>"})",
        "{\n  \"0\": \"<blk>\",\n  \"18446744073709551615\": \"x\",\n  \"-9223372036854775808\": \"y\"\n}\n",
    };
    const fs::path file = folder / "vocab.json";
    auto options = fuzz::fromEnvironment(
        {.runs = 10000,
         .dictionary = {"{", "}", "\"", ":", ",", "\\u", "\u2581", "-", "+", "9223372036854775808"}});
    EXPECT_NO_THROW(fuzz::run(seeds, [&](const std::string& input) {
        fs::remove(file);  // a fresh file: rewriting one in place makes some file systems flush
        std::ofstream(file, std::ios::binary) << input;
        try {
            Tokenizer tokenizer(file);
            // Each id in the map must lead back to its own piece. The logic_error is not a
            // foundation::Error, so the handler below does not swallow it.
            for (const auto& [id, piece] : tokenizer.idToToken())
                if (tokenizer.token(id) != piece) throw std::logic_error("a piece not found by its id");
            (void)tokenizer.decode({0, 1, 2, -1});
        } catch (const foundation::Error&) {
        }
    }, options));
}

TEST_F(TokenizerTest, TheVocabularyReaderTakesAnArrayOrAnObjectOfDecimalIds) {
    EXPECT_EQ(readTokenVocabulary(write(R"(["a", "b", "c"])")), (TokenVocabulary{{0, "a"}, {1, "b"}, {2, "c"}}));
    // "+4" reads as 4, "x" is no number and the twenty nines do not fit 64 bits, so three of the
    // five entries remain.
    EXPECT_EQ(readTokenVocabulary(write(R"({"3": "a", "+4": "b", "x": "c", "-2": "d", "99999999999999999999": "e"})")),
              (TokenVocabulary{{3, "a"}, {4, "b"}, {-2, "d"}}));
    EXPECT_EQ(readTokenVocabulary(write("[\"\\u2581he\", \"llo@@\", \" \"]")).at(0), "\u2581he");  // kept as written
    EXPECT_TRUE(readTokenVocabulary(write("[]")).empty());
}

TEST_F(TokenizerTest, TheVocabularyReaderFailsAnythingElseWithOneError) {
    // Wrong value types, a bare null, an unclosed object and an empty file must give the same
    // message.
    for (const char* text : {"42", R"({"1": 2, "2": 3})", R"(["a", 1])", "null", R"({"1": "a")", ""}) {
        try {
            readTokenVocabulary(write(text));
            ADD_FAILURE() << text << " was read";
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), "ASR processing failed: Failed to parse vocab.json (expected array or dict)") << text;
        }
    }
    // A failed read passes through unconverted, so the check does not pin its type or message.
    EXPECT_ANY_THROW(readTokenVocabulary(folder / "absent.json"));
    // A file past the bound is refused by its size (a sparse file: nothing of it is written).
    const auto huge = write("[]");
    // One byte past the 64 MiB bound, 67108865 bytes, is the smallest size that must be refused.
    fs::resize_file(huge, maxTokenVocabularyBytes + 1);
    try {
        readTokenVocabulary(huge);
        ADD_FAILURE() << "a huge vocabulary was read";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "ASR processing failed: " + huge.filename().string() + " of " +
                                                 std::to_string(maxTokenVocabularyBytes + 1) +
                                                 " bytes is larger than 67108864 bytes");
    }
}

}  // namespace
}  // namespace velomir
