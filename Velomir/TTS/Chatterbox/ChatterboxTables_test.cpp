/*
 * Writes small safetensors files into a temporary folder, loads them through the engine's table
 * code and compares the values or the error text. The damage and value tests call the
 * ChatterboxFile functions on hand-made headers and tensors; the later tests go through the Voice
 * and ChatterboxTables constructors and validate. Error texts are compared whole, so a change of
 * wording in the reader or in the engine shows up here.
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

// The bytes written as a file in `folder`, for the engine's reading of it.
std::filesystem::path written(const testhub::TemporaryFolder& folder, const std::string& bytes,
                              const std::string& name = "t.safetensors") {
    // The size is passed along because the contents can hold zero bytes. A later call with the
    // same folder and name targets the same path.
    mlbundle::writeFile(folder.path() / name, bytes.data(), bytes.size());
    return folder.path() / name;
}

std::string halfBytes(const std::vector<float>& values) {
    std::vector<accelerate::Float16> halves(values.size());
    accelerate::convertFloatToHalf(values, halves);
    std::string out(halves.size() * 2, '\0');
    std::memcpy(out.data(), halves.data(), out.size());
    return out;
}

// The package's reader finds what is wrong; the engine names the file it is in.
TEST(ChatterboxFile, DamagedFilesFailWithTheReadersDefectInTheEnginesWords) {
    const testhub::TemporaryFolder folder;
    const std::string prefix = "Chatterbox asset is malformed: t.safetensors: ";
    // 16 bytes fit one F32 tensor of 4 values exactly. Several rows below break that match, for
    // example with an end offset of 17 or with F16, which needs 8 bytes for the same shape.
    const std::string data(16, '\0');
    const auto header = [&](const std::string& entries) { return mlbundle::safetensorsBytes(entries, data); };
    const auto entry = [](const std::string& offsets) {
        return R"({"x":{"dtype":"F32","shape":[4],"data_offsets":)" + offsets + "}}";
    };
    // The first row has 7 bytes, one fewer than the 8-byte header length that starts a safetensors
    // file.
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"1234567", "safetensors file shorter than its header length"},
        {header("[1]"), "safetensors header is not a JSON object"},
        {header(R"({"x":"text"})"), "safetensors entry 'x' is not an object"},
        {header(entry("[0,17]")), "safetensors tensor 'x' runs past the file"},
        {header(R"({"x":{"dtype":"F16","shape":[4],"data_offsets":[0,16]}})"),
         "safetensors tensor 'x' holds 16 bytes, not the 8 its shape and dtype need"},
        {header(entry("[0,16]")) + "pad", "safetensors file holds 3 bytes after its last tensor"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(malformedText([&] { ChatterboxFile::open(written(folder, row.bytes)); }), prefix + row.text) << row.text;
    // The undamaged form of the same entry opens, so the failures above come from the damage. A
    // missing tensor shows up at lookup instead, and its message names the tensor without the
    // file.
    const auto whole = ChatterboxFile::open(written(folder, header(entry("[0,16]"))));
    EXPECT_EQ(malformedText([&] { ChatterboxFile::table(whole, "y"); }), "Chatterbox asset is malformed: missing tensor 'y'");
}

TEST(ChatterboxFile, TensorsReadAsIntegersAndTables) {
    const testhub::TemporaryFolder folder;
    // These values are exact in half precision, so the F16 and F32 copies can be compared for
    // equality.
    const std::vector<float> values{1.5f, -2.0f, 0.25f, 3.0f, 4.0f, 5.0f};
    // Literals with zero bytes are given an explicit length: without it the "ints" string would
    // end after its first byte.
    const auto file = ChatterboxFile::open(written(folder, mlbundle::safetensorsFile({
        {"f32", "F32", {1, 2, 3}, mlbundle::littleEndianBytes(values)},
        {"f16", "F16", {2, 1, 3}, halfBytes(values)},
        {"scalar", "F32", {}, mlbundle::littleEndianBytes(std::vector<float>{7})},
        {"ints", "I32", {2}, std::string("\x01\0\0\0\xFF\xFF\xFF\xFF", 8)},
        {"longs", "I64", {1}, mlbundle::littleEndianBytes(std::int64_t{3})},
        {"nan", "F32", {2}, mlbundle::littleEndianBytes(std::vector<float>{1, std::numeric_limits<float>::quiet_NaN()})},
        {"inf", "F16", {1}, std::string("\x00\x7C", 2)},
    })));
    EXPECT_EQ(ChatterboxFile::table(file, "f16").values, ChatterboxFile::table(file, "f32").values);
    EXPECT_EQ(ChatterboxFile::table(file, "f32"), (ChatterboxTable{2, 3, values}));
    EXPECT_EQ(ChatterboxFile::table(file, "f16").rows, 2);  // only leading ones are dropped: [2, 1, 3] is 2 rows of 3
    EXPECT_EQ(ChatterboxFile::table(file, "scalar"), (ChatterboxTable{1, 1, {7}}));
    EXPECT_EQ(ChatterboxFile::int32s(file, "ints"), (std::vector<std::int32_t>{1, -1}));
    const std::string prefix = "Chatterbox asset is malformed: tensor ";
    // The tensor's name appears twice where the reader found the fault, once from the engine's
    // prefix and once in the reader's own words. The finite check belongs to the engine and names
    // it once.
    const struct {
        std::function<void()> read;
        std::string text;
    } rows[] = {
        {[&] { ChatterboxFile::int32s(file, "longs"); }, "'longs': safetensors tensor 'longs' does not hold 32-bit integers"},
        {[&] { ChatterboxFile::table(file, "longs"); }, "'longs': safetensors tensor 'longs' does not hold floating values"},
        {[&] { ChatterboxFile::table(file, "nan"); }, "'nan': a value is not a finite number"},
        {[&] { ChatterboxFile::table(file, "inf"); }, "'inf': a value is not a finite number"},
    };
    for (const auto& row : rows) EXPECT_EQ(malformedText(row.read), prefix + row.text);
}

TEST(ChatterboxFile, PipesAndDevicesAreRefusedWithoutWaitingOnThem) {
    testhub::TemporaryFolder folder;
    auto files = testing::hostileFiles(folder.path(), "voice.safetensors", std::uintmax_t(1) << 30);
    // A file of any size is mapped, not read; what it holds past its tensors is refused above.
    std::erase_if(files, [](const testing::HostileFile& file) { return file.kind == "huge"; });
    // The helper returns the files that were not refused, so an empty list is the pass. The Voice
    // constructor opens the file as its first step, which is where a refusal is due.
    EXPECT_EQ(testing::unrefusedHostileFiles(files, [](const auto& file) { ChatterboxTables::Voice voice(file); }),
              std::vector<std::string>{});
}

TEST(ChatterboxTables, TablesAndVoicesAreCheckedAgainstTheSizesTheEngineIndexes) {
    const testhub::TemporaryFolder folder;
    const auto write = [&](const std::string& name, const std::string& bytes) {
        mlbundle::writeFile(folder.path() / name, bytes.data(), bytes.size());
        return folder.path() / name;
    };
    const ChatterboxTables tables(write("tables.safetensors", mlbundle::chatterboxTablesFile()));
    const ChatterboxTables::Voice voice(write("voice.safetensors", mlbundle::chatterboxVoiceFile()));
    EXPECT_EQ(tables.speechEmb.rows, 8194);
    EXPECT_EQ(voice.condEmb.rows, 34);
    // Four prompt tokens call for 8 prompt frames, or validate below would refuse the voice.
    EXPECT_EQ(voice.promptTokens, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(voice.embedding.size(), 192u);
    EXPECT_NO_THROW(tables.validate(voice));

    // 501 prompt tokens at two frames each would need 1002 frames, over the limit of 1000; 500
    // tokens are the most that can pass.
    const ChatterboxTables::Voice tooLong(
        write("long.safetensors", mlbundle::chatterboxVoiceFile({.promptTokens = 501})));
    EXPECT_EQ(malformedText([&] { tables.validate(tooLong); }),
              "Chatterbox asset is malformed: voice dimensions mismatch");
    // Both the tables and the voice are at fault in this pairing, so the message tells which check
    // ran first.
    const ChatterboxTables short8193(write("short.safetensors", mlbundle::chatterboxTablesFile(-1)));
    // The tables are checked first.
    EXPECT_EQ(malformedText([&] { short8193.validate(tooLong); }),
              "Chatterbox asset is malformed: tables dimensions mismatch");
}

}  // namespace
}  // namespace velomir
