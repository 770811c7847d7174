/*
 * Exercises the loader on real files in a temporary pack folder and on safetensors bytes built in
 * memory. The fixture writes a minimal pack that loads, and its tests then replace, damage or
 * remove single files and compare the resulting LoadError field by field. Voice names are checked
 * through the file they end up opening. The last two tests need no disk: one feeds damaged
 * containers, the other voice files whose layer tensors are missing, misshapen, mistyped or
 * non-finite.
 */
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"
#include "Velomir/Foundation/testdata/TextBytes.hpp"
#include "tools/mlbundle/Safetensors.hpp"
#include "tools/mlbundle/SentencePieceModel.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace velomir::PocketTtsConstantsLoader {
namespace {

using Case = LoadError::Case;
namespace fs = std::filesystem;

// The zero defaults match what LoadError reports for cases other than invalidSize, so those rows
// can leave the numbers out.
struct ExpectedError {
    Case errorCase;
    std::string text;
    std::int64_t expected = 0;
    std::int64_t actual = 0;
};

void expectLoadError(const std::function<void()>& load, const ExpectedError& wanted) {
    try {
        load();
        // ADD_FAILURE records the failure without throwing, so the catch below is not entered. An
        // exception of another type leaves this function and fails the test through GoogleTest.
        ADD_FAILURE() << "no error, wanted " << wanted.text;
    } catch (const LoadError& error) {
        EXPECT_EQ(error.errorCase(), wanted.errorCase) << error.what();
        EXPECT_EQ(error.text(), wanted.text);
        EXPECT_EQ(error.expected(), wanted.expected) << wanted.text;
        EXPECT_EQ(error.actual(), wanted.actual) << wanted.text;
    }
}

using velomir::testing::bytesOf;

// Holds the smallest pack the loader accepts: the three required files, with the optional row left
// out. Each test gets its own temporary folder, so damage done in one cannot reach another.
class PocketTtsPackFiles : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(constants);
        // 130 bytes are 32 floats and two spare bytes, which the loader must ignore.
        write("bos_emb.bin", std::string(130, '\0'));
        // One row is 1024 floats of 4 bytes, or 4096 bytes, so this is a table of three rows.
        write("text_embed_table.bin", std::string(4096 * 3, '\0'));
        write("tokenizer.model", mlbundle::sentencePieceModel({{"\u2581a", -1}}));
    }
    void write(const std::string& name, const std::string& bytes) { audiofixtures::writeBytes(constants / name, bytes); }

    // Must stay declared before the two paths: members are initialized in declaration order, and
    // both are built from this folder.
    audiofixtures::TemporaryFolder folder;
    const fs::path pack = folder / "english";
    const fs::path constants = pack / "constants_bin";
};

TEST_F(PocketTtsPackFiles, ConstantsLoadWithoutTheOptionalRowAndSayWhichFileIsWrong) {
    const testing::LogCapture log("PocketTtsConstantsLoader");
    const auto bundle = loadConstants(pack);
    EXPECT_EQ(bundle.bosEmbedding.size(), 32u);  // 130 bytes: two left over
    EXPECT_EQ(bundle.textEmbedTable.size(), 3u * 1024);
    EXPECT_EQ(bundle.tokenizer.pieces().size(), 1u);
    EXPECT_FALSE(bundle.bosBeforeVoice);
    // The debug line comes first because the optional row is looked for before the closing info
    // line is written.
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  "PocketTTS constants_bin/bos_before_voice.bin not present; cloned-voice v1 prefill "
                                  "will fail until the language pack is updated",
                                  "Loaded PocketTTS constants from english"}));

    write("bos_before_voice.bin", mlbundle::littleEndianBytes(std::vector<float>(1024, 0.5f)));
    EXPECT_EQ(loadConstants(pack).bosBeforeVoice, std::vector<float>(1024, 0.5f));

    // From here the files are broken in the reverse of the loading order. Each new fault is
    // therefore met before the older ones still in place, and the error names the file just
    // changed.
    const auto load = [&] { loadConstants(pack); };
    write("bos_before_voice.bin", std::string(4 * 1023, '\0'));
    // 4 * 1023 bytes are one float short of the row of 1024.
    expectLoadError(load, {Case::invalidSize, "bos_before_voice", 1024, 1023});
    fs::remove(constants / "bos_before_voice.bin");
    write("tokenizer.model", "\x0B");
    expectLoadError(load, {Case::tokenizerLoadFailed, "SentencePiece model: invalid data"});
    fs::remove(constants / "tokenizer.model");
    expectLoadError(load, {Case::fileNotFound, "tokenizer.model"});
    // Two bytes hold no whole float. As 0 is a multiple of 1024, only the loader's minimum size
    // check catches this file.
    write("text_embed_table.bin", "ab");
    expectLoadError(load, {Case::invalidSize, "text_embed_table", 1024, 0});
    // One float more than a full row, so the remainder is 1.
    write("text_embed_table.bin", std::string(4 * 1025, '\0'));
    expectLoadError(load, {Case::invalidSize, "text_embed_table", 1024, 1025});
    write("bos_emb.bin", std::string(132, '\0'));
    expectLoadError(load, {Case::invalidSize, "bos_emb", 32, 33});
    fs::remove(constants / "bos_emb.bin");
    expectLoadError(load, {Case::fileNotFound, "bos_emb"});
}

TEST_F(PocketTtsPackFiles, HostileFilesAndNonFiniteValuesAreRefusedBeforeTheyAreUsed) {
    write("alba.safetensors", mlbundle::pocketVoiceFile({1}, 2));
    write("bos_before_voice.bin", mlbundle::littleEndianBytes(std::vector<float>(1024, 0.5f)));
    // Runs both loaders, so whichever of the five files is replaced below does get read.
    const auto loadAll = [&] {
        loadConstants(pack);
        loadVoice("alba", pack);
    };
    // The untouched pack has to load first; otherwise the errors expected below could come from
    // the setup and not from the replaced file.
    ASSERT_NO_THROW(loadAll());
    // Pairs each file on disk with the name its errors use, which for the three tables lacks the
    // ".bin".
    const std::pair<std::string, std::string> files[] = {{"bos_emb.bin", "bos_emb"},
                                                         {"text_embed_table.bin", "text_embed_table"},
                                                         {"tokenizer.model", "tokenizer.model"},
                                                         {"bos_before_voice.bin", "bos_before_voice"},
                                                         {"alba.safetensors", "alba.safetensors"}};
    for (const auto& [name, what] : files) {
        const fs::path file = constants / name, kept = folder / "kept";
        // Moves the good file aside so that a link can take its name, leaving the rest of the pack
        // intact.
        fs::rename(file, kept);
        // Above the largest bound, the voice's.
        for (const auto& hostile : velomir::testing::hostileFiles(folder / ("hostile-" + name), name, 256u << 20)) {
            fs::create_symlink(hostile.path, file);
            try {
                loadAll();
                ADD_FAILURE() << name << " as " << hostile.kind << " was read";
            } catch (const LoadError& error) {
                // Only the oversized file may end in a LoadError. The other kinds have to surface
                // as the system's read error, which the second handler checks.
                EXPECT_EQ(hostile.kind, "huge") << name << ": " << error.what();
                EXPECT_EQ(error.errorCase(), Case::invalidSize) << error.what();
                EXPECT_EQ(error.text(), what + " (file too large)");
            } catch (const foundation::Error& error) {
                EXPECT_NE(hostile.kind, "huge") << name << ": " << error.what();
            }
            // Removes the link and not its target, freeing the name for the next kind.
            fs::remove(file);
        }
        fs::rename(kept, file);
    }
    const auto load = [&] { loadConstants(pack); };
    // 126 zeros and these two bytes make exactly 128, or 32 floats, so the count check passes and
    // the finiteness check is reached.
    write("bos_emb.bin", std::string(126, '\0') + "\x80\x7F");  // +inf last
    expectLoadError(load, {Case::malformed, "bos_emb holds a value that is not a finite number"});
    // Put right again, since bos_emb is read first and would hide the table's error.
    write("bos_emb.bin", std::string(128, '\0'));
    // Two good rows come before the bad one, so checking only the start of the table would not be
    // enough.
    write("text_embed_table.bin", std::string(4096 * 2, '\0') +
                                          mlbundle::littleEndianBytes(std::vector<float>(1024, -std::numeric_limits<float>::infinity())));
    expectLoadError(load, {Case::malformed, "text_embed_table holds a value that is not a finite number"});
}

TEST_F(PocketTtsPackFiles, AVoiceFileGivesItsLayersAndItsNameIsCleaned) {
    // Two layers with offsets 90 and 92, each with a cache 125 positions long.
    write("alba.safetensors", mlbundle::pocketVoiceFile({90, 92}, 125));
    const testing::LogCapture log("PocketTtsConstantsLoader");
    const auto voice = loadVoice("alba", pack);
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"Loaded PocketTTS voice 'alba' from safetensors (2 layers, seq=125)"}));
    EXPECT_TRUE(voice.audioPrompt.empty());
    EXPECT_EQ(voice.promptLength, 0);
    ASSERT_TRUE(voice.cacheSnapshot);
    EXPECT_EQ(voice.cacheSnapshot->cacheSeqLen, 125);
    ASSERT_EQ(voice.cacheSnapshot->layers.size(), 2u);
    const auto& layer1 = voice.cacheSnapshot->layers[1];
    EXPECT_EQ(layer1.offset, 92);
    // The cache is one flat array: 2 * 125 * 1024 = 256000 floats for this layer.
    ASSERT_EQ(layer1.cache.size(), 2u * 125 * 1024);
    // Element 3077 is value 5 of the fourth row of 1024, well past the start, so a misplaced read
    // of the layer's data would show.
    EXPECT_FLOAT_EQ(layer1.cache[3 * 1024 + 5], 1.003f);

    write("myvoice2.safetensors", mlbundle::pocketVoiceFile({1}, 2));
    // The hyphen is dropped, so the request opens myvoice2.safetensors.
    EXPECT_EQ(loadVoice("my-voice2", pack).cacheSnapshot->layers.size(), 1u);
    write("\u00E9l\u00E9\u00BD_\u0663.safetensors", mlbundle::pocketVoiceFile({1}, 2));
    // Accented letters, the fraction, the underscore and the non-ASCII digit are kept, and only
    // the "!" goes. An ASCII-only filter would look for another file.
    EXPECT_TRUE(loadVoice("\u00E9l\u00E9\u00BD_\u0663!", pack).cacheSnapshot);
    // Nothing is left after cleaning, and the error quotes the name as it was given.
    expectLoadError([&] { loadVoice("---", pack); }, {Case::fileNotFound, "invalid voice name: ---"});
    // With dots and slashes removed this is a plain "nobody" in the constants folder, hence the
    // same error as the next line.
    expectLoadError([&] { loadVoice("../../nobody", pack); }, {Case::fileNotFound, "nobody.safetensors"});
    expectLoadError([&] { loadVoice("nobody", pack); }, {Case::fileNotFound, "nobody.safetensors"});
}

// The package's reader finds what is wrong with a voice file; the pack names the file.
TEST(PocketTtsSafetensors, DamagedFilesFailWithTheReadersDefect) {
    // 16 bytes are exactly the four F32 values the entry declares. Offsets [0,17] then reach one
    // byte too far, and "tail" adds four bytes that belong to no tensor.
    const std::string data(16, '\0');
    const auto header = [&](const std::string& entries) { return mlbundle::safetensorsBytes(entries, data); };
    const auto entry = [](const std::string& offsets) {
        return R"({"t":{"dtype":"F32","shape":[4],"data_offsets":)" + offsets + "}}";
    };
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"1234567", "v.safetensors: safetensors file shorter than its header length"},
        {header(std::string(100000, '[') + std::string(100000, ']')),  // no recursion to run out of stack
         "v.safetensors: safetensors header is not a JSON object"},
        {header(entry("[0,17]")), "v.safetensors: safetensors tensor 't' runs past the file"},
        {header(entry("[0,16]")) + "tail", "v.safetensors: safetensors file holds 4 bytes after its last tensor"},
    };
    // The name "v" is used only to build the "v.safetensors: " prefix; no such file is opened.
    for (const auto& row : cases)
        expectLoadError([&] { voiceCacheSnapshot(bytesOf(row.bytes), "v"); }, {Case::malformed, row.text});
}

TEST(PocketTtsSafetensors, VoiceLayersMustBeCompleteContiguousAndOfTheCacheLayout) {
    using mlbundle::SafetensorsEntry;
    // The default shape holds 2 * 16 * 64 = 2048 floats, which is the default 8192 bytes. A row
    // that changes the shape or dtype passes a matching byte count, so the reader accepts the
    // tensor and the layout check is what fails.
    const auto cache = [](int layer, std::string dtype = "F32", std::vector<std::int64_t> shape = {2, 1, 1, 16, 64},
                          std::size_t bytes = 2 * 1024 * 4) {
        return SafetensorsEntry{"transformer.layers." + std::to_string(layer) + ".self_attn/cache", dtype, shape,
                                std::string(bytes, '\0')};
    };
    // One I64 takes 8 bytes. The row that passes 4 with I64 is stopped earlier, by the reader's
    // own size check.
    const auto offset = [](int layer, std::string dtype = "I64", std::size_t bytes = 8) {
        return SafetensorsEntry{"transformer.layers." + std::to_string(layer) + ".self_attn/offset", dtype, {1},
                                std::string(bytes, '\0')};
    };
    // The "x" is no layer number, so this tensor does not count as a cache and a file holding
    // nothing else reports 0 caches where at least 1 is wanted.
    const SafetensorsEntry ignored{"transformer.layers.x.self_attn/cache", "F32", {1}, std::string(4, '\0')};
    // In the gap row, layers 0, 1 and 3 give expected 2, the first missing index, and actual 3,
    // the one found in its place. In the last row, bytes of 0xFF read as NaN.
    const struct {
        std::vector<SafetensorsEntry> tensors;
        ExpectedError error;
    } cases[] = {
        {{ignored}, {Case::invalidSize, "v.safetensors: no transformer.layers.*.self_attn/cache entries", 1, 0}},
        {{cache(0), cache(1), offset(0)},
         {Case::malformed, "v.safetensors: cache/offset layer indices differ (caches: [0, 1], offsets: [0])"}},
        {{cache(0), offset(0), cache(1), offset(1), cache(3), offset(3)},
         {Case::invalidSize, "v.safetensors: layer indices not contiguous (gap at 2)", 2, 3}},
        {{cache(0, "F32", {2, 1, 1, 16, 32}, 1024 * 4), offset(0)},
         {Case::malformed, "v.safetensors: unexpected cache shape [2, 1, 1, 16, 32]"}},
        {{cache(0), offset(0), cache(1, "F32", {2, 1, 2, 16, 64}, 4 * 1024 * 4), offset(1)},
         {Case::malformed, "v.safetensors: cache shape mismatch at layer 1 ([2, 1, 2, 16, 64] vs [2, 1, 1, 16, 64])"}},
        {{cache(0), offset(0), cache(1, "F16", {2, 1, 1, 16, 64}, 2 * 1024 * 2), offset(1)},
         {Case::malformed, "v.safetensors: layer 1 cache dtype F16 (want F32)"}},
        {{cache(0), offset(0, "I32", 4)},
         {Case::malformed, "v.safetensors: layer 0 offset shape/dtype unexpected ([1], I32)"}},
        {{cache(0), offset(0, "I64", 4)},
         {Case::malformed, "v.safetensors: safetensors tensor 'transformer.layers.0.self_attn/offset' holds 4 bytes, "
                           "not the 8 its shape and dtype need"}},
        {{{"transformer.layers.0.self_attn/cache", "F32", {2, 1, 1, 16, 64}, std::string(8192, '\xFF')}, offset(0)},
         {Case::malformed, "v.safetensors: layer 0 cache holds a value that is not a finite number"}},
    };
    for (const auto& row : cases)
        expectLoadError([&] { voiceCacheSnapshot(bytesOf(mlbundle::safetensorsFile(row.tensors)), "v"); }, row.error);
}

}  // namespace
}  // namespace velomir::PocketTtsConstantsLoader
