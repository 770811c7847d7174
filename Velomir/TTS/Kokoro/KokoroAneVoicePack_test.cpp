/*
 * Makes voice packs from float vectors, files, raw bytes and JSON text, and checks the values that
 * come out or the error that refuses them. Good packs are mostly filled so that a value tells its
 * own position, which lets the tests see a wrong row or a wrong half. Refusals are compared by
 * their message through a helper that turns the thrown error into text.
 */
#include "Velomir/TTS/Kokoro/KokoroAneVoicePack.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>

namespace velomir {
namespace {

// Each value is its own index, so a read from a wrong offset shows. The largest index used,
// 130559, is below 2^24, so the floats are exact and may be compared with ==.
std::vector<float> numberedValues(std::size_t count) {
    std::vector<float> values(count);
    for (std::size_t i = 0; i < count; ++i) values[i] = float(i);
    return values;
}

// Returns "(made)" when nothing is thrown, so a pack accepted by mistake fails the caller's
// comparison with a readable text. An exception of another type passes through and fails the test.
std::string invalidText(const std::function<void()>& make) {
    try {
        make();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::invalidVoicePack);
        return error.message();
    }
    return "(made)";
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before it is loaded. Opening it also empties the file, so a later case may be smaller.
void writeBytes(const std::filesystem::path& file, std::size_t count) {
    std::ofstream(file, std::ios::binary) << std::string(count, '\0');
}

TEST(KokoroAneVoicePackTest, BinaryFilesLoadOnlyAtTheirExactSize) {
    testhub::TemporaryFolder folder;
    const auto file = folder.path() / "af.bin";
    const KokoroAneVoicePack pack(numberedValues(KokoroAneVoicePack::elementCount));
    const auto bytes = pack.floatBytes();
    ASSERT_EQ(bytes.size(), 522240u);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_EQ(KokoroAneVoicePack::load(file).floatBytes(), bytes);

    // 522241 is 4 * 130560 + 1 and fails the division by 4. 522236 divides to 130559, one float
    // short, and 0 divides too, so these two reach the count check.
    const std::pair<std::size_t, std::string> cases[] = {
        {522241, "file size 522241 is not a multiple of sizeof(Float)=4"},
        {522236, "expected 130560 fp32 elements, got 130559"},
        {0, "expected 130560 fp32 elements, got 0"},
    };
    for (const auto& [size, text] : cases) {
        writeBytes(file, size);
        EXPECT_EQ(invalidText([&] { KokoroAneVoicePack::load(file); }), text);
    }
    // Written out because invalidText expects the other error case. FAIL() returns from the test
    // and does not throw, so the catch below cannot swallow it.
    try {
        KokoroAneVoicePack::load(folder.path() / "none.bin");
        FAIL();
    } catch (const KokoroAneError& error) {
        EXPECT_EQ(error.errorCase(), KokoroAneError::Case::voicePackMissing);
    }
}

TEST(KokoroAneVoicePackTest, StyleRowFollowsThePhonemeCountAndSplitsTimbreFromStyle) {
    const KokoroAneVoicePack pack(numberedValues(KokoroAneVoicePack::elementCount));
    // Counts 0 and 1 share row 0; 2 gives row 1, which starts at value 256; 510 gives the last
    // row, 509, and 9000 is held to that same row.
    const std::pair<std::size_t, float> cases[] = {{0, 0}, {1, 0}, {2, 256}, {510, 509 * 256}, {9000, 509 * 256}};
    for (const auto& [count, rowStart] : cases) {
        const auto style = pack.style(count);
        ASSERT_EQ(style.styleS.size(), 128u);
        ASSERT_EQ(style.styleTimbre.size(), 128u);
        EXPECT_EQ(style.styleTimbre.front(), rowStart) << count;
        EXPECT_EQ(style.styleS.front(), rowStart + 128) << count;
    }
}

TEST(KokoroAneVoicePackTest, HostileFilesAndNonFiniteValuesAreRefused) {
    testhub::TemporaryFolder folder;
    // Two error types are accepted: KokoroAneError for the huge kind alone, and foundation::Error
    // naming the path for the others.
    for (const auto& hostile : testing::hostileFiles(folder.path(), "af.bin", KokoroAneVoicePack::byteCount)) {
        try {
            KokoroAneVoicePack::load(hostile.path);
            ADD_FAILURE() << hostile.kind << " was read";
        } catch (const KokoroAneError& error) {  // the huge file, by its count
            EXPECT_EQ(hostile.kind, "huge");
            EXPECT_EQ(error.errorCase(), KokoroAneError::Case::invalidVoicePack);
        } catch (const foundation::Error& error) {
            EXPECT_EQ(error.filePath(), hostile.path) << hostile.kind;
        }
    }
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto values = numberedValues(KokoroAneVoicePack::elementCount);
        // Value 4242 is value 146 of row 16 (16 * 256 = 4096), well inside the pack, so a check of
        // the first or last values would miss it.
        values[4242] = bad;
        EXPECT_EQ(invalidText([&] { KokoroAneVoicePack{values}; }), "a value is not a finite number") << bad;
        const auto bytes = KokoroAneVoicePack(numberedValues(KokoroAneVoicePack::elementCount)).floatBytes();
        auto damaged = bytes;
        // Patched into the bytes, at offset 16968, because no pack can be made that holds the bad
        // value.
        std::memcpy(damaged.data() + 4 * 4242, &bad, 4);
        EXPECT_EQ(invalidText([&] { KokoroAneVoicePack::fromBinary(damaged); }), "a value is not a finite number");
    }
}

// Writes rows firstRow to lastRow, both included, then a member "style" that is no row, so a pack
// that loads shows that such members do not matter. Needs at least one row, or the text would
// start with a comma.
std::string jsonPack(int firstRow, int lastRow, std::size_t width) {
    std::string json = "{";
    for (int row = firstRow; row <= lastRow; ++row) {
        json += (row == firstRow ? "\"" : ",\"") + std::to_string(row) + "\":[";
        for (std::size_t i = 0; i < width; ++i) json += (i ? ",0.5" : "0.5");
        json += "]";
    }
    return json + ",\"style\":1}";
}

TEST(KokoroAneVoicePackTest, JsonPacksNeedEveryRowFromOneTo510) {
    const auto pack = KokoroAneVoicePack::fromJSON(jsonPack(1, 510, 256));
    EXPECT_EQ(pack.storage().size(), 130560u);
    EXPECT_EQ(pack.storage().back(), 0.5f);
    // There are 510 rows here too, but named 0 to 509: rows are looked up by name, so 510 is the
    // one missing.
    EXPECT_EQ(invalidText([] { KokoroAneVoicePack::fromJSON(jsonPack(0, 509, 256)); }),
              "JSON voice pack row 510 missing or not 256 numbers");
    EXPECT_EQ(invalidText([] { KokoroAneVoicePack::fromJSON(jsonPack(1, 510, 255)); }),
              "JSON voice pack row 1 missing or not 256 numbers");
    EXPECT_EQ(invalidText([] { KokoroAneVoicePack::fromJSON("[]"); }), "JSON voice pack is not an object");
    // Beyond a 32-bit float's range: an infinity once read.
    std::string huge = jsonPack(1, 510, 256);
    // Replaces the first value of row 1. 1e39 still fits a double, so the JSON parses and the
    // refusal comes from the check of the floats.
    huge.replace(huge.find("0.5"), 3, "1e39");
    EXPECT_EQ(invalidText([&] { KokoroAneVoicePack::fromJSON(huge); }), "a value is not a finite number");
}

}  // namespace
}  // namespace velomir
