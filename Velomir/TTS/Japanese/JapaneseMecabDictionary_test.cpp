/*
 * Tests the dictionary against a small one compiled into a temporary folder for each test. Damaged
 * variants are made by cutting, extending or patching the compiled bytes, and the exact refusal
 * reason is compared, which also fixes the order of the checks. Two kinds of failure are kept
 * apart: files that map but hold wrong content raise KokoroAneError, while files that cannot be
 * mapped raise foundation::Error.
 */
#include "Velomir/TTS/Japanese/JapaneseMecabDictionary.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/Japanese/testdata/MecabFixture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// Overwrites four bytes in place, lowest first, so 101 becomes 65 00 00 00 in hex. The length
// stays the same, so a patched header is not refused merely for a changed file size. offset + 3
// must lie inside the string.
void putU32(std::string& bytes, size_t offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (8 * i) & 0xFF);
}

// The modelNotLoaded reason, or "" when the check passes.
std::string failureOf(const std::function<void()>& load) {
    try {
        // Only KokoroAneError is turned into a reason; an exception of an unrelated type passes
        // through to the test.
        load();
        return "";
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::modelNotLoaded);
        // The reason sits in the model name's place in the full text, while message() returns it
        // bare.
        EXPECT_EQ(std::string(error.what()), "KokoroAne model '" + error.message() + "' not loaded. Call initialize() first.");
        return error.message();
    }
}

// GoogleTest creates a new fixture object for each test, so each one has its own folder and may
// overwrite the dictionary files freely.
class JapaneseMecabDictionaryTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on a dictionary that was not built.
    void SetUp() override { ASSERT_TRUE(testing::compileMecabFixture(dictionary())); }
    fs::path dictionary() const { return folder_.path() / "dic"; }
    // Writes bytes as `name` in a folder of its own and validates it as that asset.
    std::string validationOf(const std::string& name, const std::string& bytes) {
        // Kept apart from dic so that the compiled files stay intact for later cases.
        const fs::path path = folder_.path() / "damaged" / name;
        fs::create_directories(path.parent_path());
        testing::writeText(path, bytes);
        return failureOf([&] { JapaneseMecabDictionary::validateAsset(name, path); });
    }
    testhub::TemporaryFolder folder_;
};

TEST_F(JapaneseMecabDictionaryTest, ValidatesEachAssetByItsName) {
    const std::string sys = testing::readBytes(dictionary() / "sys.dic");
    const std::string chars = testing::readBytes(dictionary() / "char.bin");
    // The intact files must pass first; otherwise the refusals below would prove nothing about the
    // damage.
    for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"})
        EXPECT_EQ(validationOf(name, testing::readBytes(dictionary() / name)), "") << name;

    std::string version101 = sys, tokens24 = sys, zeroCategories = chars;
    putU32(version101, 4, 101);
    putU32(version101, 12, 0);  // the version is checked before the counts
    // 24 is not a multiple of the 16-byte record, so this is refused before the total size is
    // compared.
    putU32(tokens24, 28, 24);
    putU32(zeroCategories, 0, 0);
    // The length of sys.dic with the one extra byte that a case below appends.
    const std::string size = std::to_string(sys.size() + 1);
    // The unk.dic case uses bytes from sys.dic: both names share one validator and the name only
    // enters the message. The 71-byte case is one short of the header, while the 72-byte one has a
    // whole header and no sections. The matrix case has 4 + 11 = 15 bytes where 3×2 needs 16.
    const struct {
        std::string name, bytes, reason;
    } cases[] = {
        {"sys.dic", sys.substr(0, 71), "MeCab dictionary sys.dic is truncated"},
        {"unk.dic", version101, "MeCab dictionary unk.dic has version 101, expected 102"},
        {"sys.dic", tokens24, "MeCab dictionary sys.dic has an empty section"},
        {"sys.dic", sys.substr(0, 72), "MeCab dictionary sys.dic is 72 bytes, header implies " + std::to_string(sys.size())},
        {"sys.dic", sys + "x", "MeCab dictionary sys.dic is " + size + " bytes, header implies " + std::to_string(sys.size())},
        {"char.bin", chars.substr(0, chars.size() - 1),
         "MeCab char.bin is " + std::to_string(chars.size() - 1) + " bytes with 8 categories"},
        {"char.bin", zeroCategories, "MeCab char.bin is " + std::to_string(chars.size()) + " bytes with 0 categories"},
        {"char.bin", "abc", "MeCab char.bin is truncated"},
        {"matrix.bin", std::string("\x03\x00\x02\x00", 4) + std::string(11, '\0'), "MeCab matrix.bin is 15 bytes for 3×2 contexts"},
        {"ja_words.txt", "", "Japanese G2P asset ja_words.txt is empty"},
        {"ja_words.txt", "東京に\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(validationOf(c.name, c.bytes), c.reason) << c.reason;
}

TEST_F(JapaneseMecabDictionaryTest, LoadingChecksTheContextsAgainstTheMatrix) {
    EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary{dictionary()}; }), "");
    std::string sys = testing::readBytes(dictionary() / "sys.dic");
    // Offset 20 holds the right context count. Raising it leaves the file consistent in itself, so
    // only the comparison with matrix.bin can refuse it.
    putU32(sys, 20, 3);
    testing::writeText(dictionary() / "sys.dic", sys);
    EXPECT_EQ(failureOf([&] { JapaneseMecabDictionary{dictionary()}; }),
              "MeCab dictionary contexts 3×3 do not match matrix.bin 3×2");
    // With sys.dic replaced by a well-formed lexicon, loading gets as far as the absent
    // matrix.bin, and that surfaces as a file error instead of a modelNotLoaded reason.
    fs::remove(dictionary() / "matrix.bin");
    testing::writeText(dictionary() / "sys.dic", testing::readBytes(dictionary() / "unk.dic"));
    EXPECT_THROW(JapaneseMecabDictionary{dictionary()}, foundation::Error);
}

TEST_F(JapaneseMecabDictionaryTest, PipesDevicesFoldersAndHugeFilesAreRefusedWithoutWaiting) {
    for (const char* name : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"}) {
        const fs::path hostileRoot = folder_.path() / "hostile" / name;
        // The last argument is 1 GiB, the size asked for the huge file.
        for (const auto& hostile : testing::hostileFiles(hostileRoot, name, std::uintmax_t(1) << 30)) {
            const fs::path copy = hostile.path.parent_path();
            // Valid copies of the other three stand beside the hostile file, so a failed load can
            // only be due to that one.
            for (const char* other : {"sys.dic", "unk.dic", "char.bin", "matrix.bin"})
                if (std::string(other) != name) fs::copy_file(dictionary() / other, copy / other);
            const std::string what = std::string(name) + " as " + hostile.kind;
            // The huge file can be mapped, so it is the content checks that refuse it, with a
            // KokoroAneError.
            if (hostile.kind == "huge") {  // sparse zeros: a header of no version, or the wrong size
                EXPECT_NE(failureOf([&] { JapaneseMecabDictionary{copy}; }), "") << what;
                EXPECT_NE(failureOf([&] { JapaneseMecabDictionary::validateAsset(name, hostile.path); }), "") << what;
                continue;
            }
            // Both ways in are tried, the full load and the check of a single asset.
            for (const auto& load : std::vector<std::function<void()>>{
                     [&] { JapaneseMecabDictionary{copy}; },
                     [&] { JapaneseMecabDictionary::validateAsset(name, hostile.path); }}) {
                try {
                    load();
                    ADD_FAILURE() << what << " was read";
                } catch (const foundation::Error& error) {
                    // The error must name the hostile file itself, so a failure on one of its
                    // neighbours would not pass.
                    EXPECT_EQ(error.filePath(), hostile.path) << what;
                }
            }
        }
    }
}

TEST_F(JapaneseMecabDictionaryTest, LooksUpPrefixesFeaturesClassesAndCosts) {
    const JapaneseMecabDictionary dictionary(this->dictionary());
    const std::string text = "新聞を。";
    // Lengths are in bytes and each of these characters takes three, so 新 gives 3 and 新聞 gives 6,
    // shortest first.
    const auto entries = dictionary.system().lookup(text, 0, text.size());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].byteLength, 3);
    EXPECT_EQ(entries[0].cost, 800);
    EXPECT_EQ(dictionary.system().features(entries[0].featureOffset), (std::array<std::string, 3>{"接頭", "シン", "しん"}));
    EXPECT_EQ(entries[1].byteLength, 6);
    EXPECT_EQ(dictionary.system().features(entries[1].featureOffset)[2], "しんぶん");

    const auto particle = dictionary.system().exactLookup("を");
    ASSERT_EQ(particle.size(), 1u);
    EXPECT_EQ(dictionary.system().features(particle[0].featureOffset), (std::array<std::string, 3>{"助詞", "", "を"}));
    const auto stop = dictionary.system().exactLookup("。");
    ASSERT_EQ(stop.size(), 1u);
    EXPECT_EQ(dictionary.system().features(stop[0].featureOffset), (std::array<std::string, 3>{"記号", "", ""}));
    // An offset far beyond the feature section yields three empty fields, not an error.
    EXPECT_EQ(dictionary.system().features(1 << 30), (std::array<std::string, 3>{}));
    // 新 and 新聞 are found as prefixes, but neither spans all nine bytes, so the exact lookup drops
    // them.
    EXPECT_TRUE(dictionary.system().exactLookup("新聞を").empty());
    // The unknown-word lexicon is keyed by category name, not by text.
    EXPECT_EQ(dictionary.unknown().exactLookup("KATAKANA").size(), 1u);

    ASSERT_EQ(dictionary.categoryNames().size(), 8u);
    EXPECT_EQ(dictionary.categoryNames()[7], "KATAKANA");
    const auto katakana = dictionary.charInfo(U'テ');
    // The default type is an index into categoryNames, here the KATAKANA entry checked above.
    EXPECT_EQ(katakana.defaultType, 7);
    EXPECT_TRUE(katakana.group && katakana.invoke);
    EXPECT_EQ(katakana.length, 2);
    // U+1F600 lies above the class map and so reads the same entry as U+0000.
    EXPECT_EQ(dictionary.charInfo(0x1F600).type, dictionary.charInfo(0).type);
    EXPECT_EQ(dictionary.charInfo(0x1F600).defaultType, dictionary.charInfo(0).defaultType);
    // The fixture's matrix is 3×2, so these read cells 2 and 1 + 3 * 1 = 4. The next two calls
    // step one past each limit in turn and get 0.
    EXPECT_EQ(dictionary.connectionCost(2, 0), -20);
    EXPECT_EQ(dictionary.connectionCost(1, 1), 5);
    EXPECT_EQ(dictionary.connectionCost(3, 0), 0);
    EXPECT_EQ(dictionary.connectionCost(0, 2), 0);
}

}  // namespace
}  // namespace velomir
