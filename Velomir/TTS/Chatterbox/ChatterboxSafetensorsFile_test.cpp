/*
 * Builds small safetensors files in memory and checks both what the reader returns and the exact
 * text of each failure. Damage to the header must show when the file is opened, while a wrong
 * dtype, size or value shows only when the tensor is read. The last two tests go through files on
 * disk: one for paths that must be refused unread, one for the tables and voices built on the
 * reader.
 */
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"

#include "Platform/Accelerate/HalfFloat.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/testdata/ChatterboxFailures.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"
#include "tools/mlbundle/Safetensors.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <functional>
#include <limits>

namespace velomir {
namespace {

using testing::malformedText;

using mlbundle::SafetensorsEntry;

std::vector<std::uint8_t> safetensorsBytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Goes through the constructor that takes bytes, so no file is needed; the fixed name is what the
// expected messages start with.
ChatterboxSafetensorsFile open(const std::string& bytes) {
    return ChatterboxSafetensorsFile(safetensorsBytesOf(bytes), "t.safetensors");
}

// Narrows to half precision and returns the raw bytes, two per value, ready to be an F16 tensor's
// data.
std::string halfBytes(const std::vector<float>& values) {
    std::vector<accelerate::Float16> halves(values.size());
    accelerate::convertFloatToHalf(values, halves);
    std::string out(halves.size() * 2, '\0');
    std::memcpy(out.data(), halves.data(), out.size());
    return out;
}

TEST(ChatterboxSafetensorsFile, DamagedFilesFailWithTheEnginesTexts) {
    const std::string prefix = "Chatterbox asset is malformed: ";
    const std::string data(16, '\0');
    // Each header is followed by the same 16 data bytes, so a range is good or bad only by its own
    // numbers.
    const auto header = [&](const std::string& entries) { return mlbundle::safetensorsBytes(entries, data); };
    const auto entry = [](const std::string& offsets) {
        return R"({"x":{"dtype":"F32","shape":[4],"data_offsets":)" + offsets + "}}";
    };
    // The length field is little-endian, so the last of its 8 bytes is the most significant one.
    std::string hugeLength(8, '\0');
    hugeLength[7] = '\x80';  // 2^63
    // The first row has 7 bytes, one fewer than the length field alone needs. In the last row the
    // range [8,4] ends before it begins.
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"1234567", "t.safetensors: truncated header"},
        {hugeLength + "{}", "t.safetensors: bad JSON header"},
        {mlbundle::safetensorsBytes("{}", "").substr(0, 9), "t.safetensors: bad JSON header"},  // one byte short
        {header("[1]"), "t.safetensors: bad JSON header"},
        {header(R"({"x":"text"})"), "t.safetensors: entry x"},
        {header(R"({"x":{"dtype":"F32","shape":[-4],"data_offsets":[0,16]}})"), "t.safetensors: entry x"},
        {header(entry("[0,17]")), "t.safetensors: entry x"},  // one byte past the data section
        {header(entry("[8,4]")), "t.safetensors: entry x"},
    };
    for (const auto& row : rows) EXPECT_EQ(malformedText([&] { open(row.bytes); }), prefix + row.text) << row.text;
    EXPECT_THROW(open(mlbundle::safetensorsBytes("", "")),
                 nlohmann::json::parse_error);       // length 0: the parser's error
    EXPECT_NO_THROW(open(header(entry("[0,16]"))));  // ending exactly at the end of the file
    // The metadata key is not taken for a tensor: the file opens without one, and the failure
    // comes only from the lookup.
    const auto onlyMetadata = open(header(R"({"__metadata__":{"format":"pt"}})"));
    EXPECT_EQ(malformedText([&] { onlyMetadata.floats("x"); }), prefix + "missing tensor 'x'");
}

TEST(ChatterboxSafetensorsFile, TensorsReadAsFloatsIntegersAndTables) {
    // Each of these values is exact in half precision, so the F16 copy can be compared with the
    // F32 one for equality.
    const std::vector<float> values{1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 5.0f};
    // Opening must succeed even with the faulty tensors, since their errors are expected from the
    // reads below. "short" declares 2 × 2 = 4 values but holds 6. "inf" is the half 0x7C00 in
    // little-endian order, and the explicit string lengths keep the zero bytes from ending the
    // literals.
    const auto file = open(mlbundle::safetensorsFile({
        {"f32", "F32", {1, 2, 3}, mlbundle::littleEndianBytes(values)},
        {"f16", "F16", {2, 1, 3}, halfBytes(values)},
        {"scalar", "F32", {}, mlbundle::littleEndianBytes(std::vector<float>{7})},
        {"ints", "I32", {2}, std::string("\x01\0\0\0\xFF\xFF\xFF\xFF", 8)},
        {"longs", "I64", {1}, mlbundle::littleEndianBytes(std::int64_t{3})},
        {"bf16", "BF16", {2}, std::string(4, '\0')},
        {"odd", "BF16", {2}, std::string(3, '\0')},
        {"short", "F32", {2, 2}, mlbundle::littleEndianBytes(values)},
        {"huge", "F32", {4294967296, 4294967296}, ""},
        {"nan", "F32", {2}, mlbundle::littleEndianBytes(std::vector<float>{1, std::numeric_limits<float>::quiet_NaN()})},
        {"inf", "F16", {1}, std::string("\x00\x7C", 2)},
    }));
    EXPECT_EQ(file.floats("f16"), file.floats("f32"));
    // The leading 1 of [1, 2, 3] goes, which leaves 2 rows of 3.
    EXPECT_EQ(file.table("f32"), (ChatterboxTable{2, 3, values}));
    EXPECT_EQ(file.table("f16").rows, 2);  // only leading ones are dropped: [2, 1, 3] is 2 rows of 3
    EXPECT_EQ(file.table("scalar"), (ChatterboxTable{1, 1, {7}}));
    // Four 0xFF bytes read as -1, which shows that the integers are signed.
    EXPECT_EQ(file.int32s("ints"), (std::vector<std::int32_t>{1, -1}));
    const std::string prefix = "Chatterbox asset is malformed: tensor ";
    const struct {
        std::function<void()> read;
        std::string text;
    } rows[] = {
        {[&] { file.floats("bf16"); }, "'bf16': unsupported dtype BF16"},
        {[&] { file.floats("odd"); }, "'odd': 3 bytes not 2-aligned"},
        {[&] { file.int32s("longs"); }, "'longs': expected I32, got I64"},
        {[&] { file.table("short"); }, "'short' shape/data mismatch"},
        {[&] { file.table("huge"); }, "'huge': shape overflow"},
        {[&] { file.table("nan"); }, "'nan': a value is not a finite number"},
        {[&] { file.floats("inf"); }, "'inf': a value is not a finite number"},
    };
    // "odd" is BF16 too, yet its text is about alignment, which pins the order of the two checks.
    // "huge" holds no data, so the overflow must be found from the shape alone.
    for (const auto& row : rows) EXPECT_EQ(malformedText(row.read), prefix + row.text);
}

TEST(ChatterboxSafetensorsFile, PipesDevicesAndHugeFilesAreRefusedBeforeTheyAreRead) {
    testhub::TemporaryFolder folder;
    // The reader's own limit is passed in, so the test follows that constant if it changes.
    const auto files = testing::hostileFiles(folder.path(), "voice.safetensors", ChatterboxSafetensorsFile::maximumFileBytes);
    // Comparing with an empty list, not a count, makes a failure print the entries that were not
    // refused.
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const auto& file) { ChatterboxSafetensorsFile{file}; }),
              std::vector<std::string>{});
}

TEST(ChatterboxTables, TablesAndVoicesAreCheckedAgainstTheSizesTheEngineIndexes) {
    const testhub::TemporaryFolder folder;
    // Returns the path, so that a file can be written and opened in one expression.
    const auto write = [&](const std::string& name, const std::string& bytes) {
        mlbundle::writeFile(folder.path() / name, bytes.data(), bytes.size());
        return folder.path() / name;
    };
    const ChatterboxTables tables(write("tables.safetensors", mlbundle::chatterboxTablesFile()));
    const ChatterboxTables::Voice voice(write("voice.safetensors", mlbundle::chatterboxVoiceFile()));
    EXPECT_EQ(tables.speechEmb.rows, 8194);
    EXPECT_EQ(voice.condEmb.rows, 34);
    EXPECT_EQ(voice.promptTokens, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(voice.embedding.size(), 192u);
    EXPECT_NO_THROW(tables.validate(voice));

    // Building a voice with 501 prompt tokens must not throw; only validate, which sees the voice
    // together with the tables, refuses it.
    const ChatterboxTables::Voice tooLong(
        write("long.safetensors", mlbundle::chatterboxVoiceFile({.promptTokens = 501})));
    EXPECT_EQ(malformedText([&] { tables.validate(tooLong); }),
              "Chatterbox asset is malformed: voice dimensions mismatch");
    // The voice passed below is the oversized one again, so both arguments are bad and the message
    // tells which check came first.
    const ChatterboxTables short8193(write("short.safetensors", mlbundle::chatterboxTablesFile(-1)));
    // The tables are checked first.
    EXPECT_EQ(malformedText([&] { short8193.validate(tooLong); }),
              "Chatterbox asset is malformed: tables dimensions mismatch");
}

}  // namespace
}  // namespace velomir
