// Tokenizer model files and voice files as the trainer and the safetensors library write them,
// mutated, through the pack's two readers and the Chatterbox tables reader over the same
// safetensors reader. Their refusals are ParseError, LoadError, ChatterboxError and the JSON
// parser's error; anything else escaping (an out-of-range read, a runaway allocation) fails the
// run, and so does a result that breaks its own invariants.
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"
#include "Velomir/TTS/Chatterbox/ChatterboxTables.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstantsLoader.hpp"
#include "Velomir/Foundation/testdata/TextBytes.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/mlbundle/ChatterboxBundles.hpp"
#include "tools/mlbundle/Safetensors.hpp"
#include "tools/mlbundle/SentencePieceModel.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace velomir {
namespace {

using velomir::testing::bytesOf;

// Swallows ParseError alone, the reader's proper refusal. The logic_error thrown for a bad id
// passes through this handler and reaches the fuzz run as a failure.
void readAsTokenizer(const std::string& input) {
    try {
        const SentencePieceTokenizer tokenizer(bytesOf(input));
        // The texts are plain ASCII, a run of spaces followed by two-byte and three-byte
        // characters, and the lone byte FF, which never occurs in valid UTF-8.
        for (const char* text : {"Hello world.", "        a\u00E9\u4E2D b", "\xFF"})
            for (const std::int64_t id : tokenizer.encode(text))
                if (id < 0 || id >= static_cast<std::int64_t>(tokenizer.pieces().size()))
                    throw std::logic_error("an id outside the vocabulary");
    } catch (const SentencePieceProto::ParseError&) {
    }
}

void readAsVoice(const std::string& input) {
    try {
        const auto snapshot = PocketTtsConstantsLoader::voiceCacheSnapshot(bytesOf(input), "fuzz");
        // A snapshot that was accepted must agree with itself: with cacheSeqLen 3 a layer holds 3
        // * 2 * 1024 = 6144 values. The cast comes first so that the product is computed in
        // size_t.
        for (const auto& layer : snapshot.layers)
            if (layer.cache.size() != static_cast<std::size_t>(snapshot.cacheSeqLen) * 2 * 1024)
                throw std::logic_error("a layer cache of another size than its shape");
    } catch (const PocketTtsConstantsLoader::LoadError&) {
    }
}

void readAsChatterboxTables(const std::string& input) {
    try {
        const SafetensorsFile file(std::vector<std::uint8_t>(input.begin(), input.end()));
        for (const auto& [name, tensor] : file.tensors()) {
            // The inner handler covers one tensor, so a refused tensor does not keep the later
            // ones from being read. The outer handler is for a file refused as a whole.
            try {
                const auto table = ChatterboxFile::table(file, name);
                if (table.values.size() != static_cast<std::size_t>(table.rows * table.cols))
                    throw std::logic_error("a table of another size than its rows and columns");
            } catch (const ChatterboxError&) {
            }
            // Has a try of its own so the same tensor is also read as integers after the table
            // read refused it. The result is dropped, since only an escaping error matters here.
            try {
                ChatterboxFile::int32s(file, name);
            } catch (const ChatterboxError&) {
            }
        }
    } catch (const SafetensorsDefect&) {
    }
}

TEST(PocketTtsPackFilesFuzz, TokenizerModelsAndVoiceFilesAreReadWithoutEscapes) {
    auto pieces = mlbundle::specialPieces();
    const auto bytes = mlbundle::bytePieces();
    pieces.insert(pieces.end(), bytes.begin(), bytes.end());
    for (const char* piece : {"\u2581", "\u2581Hello", "\u2581world", "l", "o", "."}) pieces.push_back({piece, -2.5f});
    // Sizes and shapes agree before mutation: the F16 tensor of 1 x 3 x 2 has 6 elements of 2
    // bytes, hence its 12 bytes.
    const std::vector<std::string> seeds{
        mlbundle::sentencePieceModel(pieces),
        mlbundle::sentencePieceModel({{"\u2581a", -1}, {"a", -2}}),
        mlbundle::pocketVoiceFile({3, 2}, 1),
        mlbundle::pocketVoiceFile({1}, 2),
        mlbundle::chatterboxVoiceFile({.conditioning = 2, .promptTokens = 2}),
        mlbundle::safetensorsFile({{"speech_emb", "F16", {1, 3, 2}, std::string(12, '\x3c')}}),
    };
    // Some shapes aim at overflow: 4294967296 times itself is 2 to the power of 64, which wraps to
    // 0 in 64 bits.
    auto options = fuzz::fromEnvironment(
        {.runs = 3000,
         .memoryLimitMB = 512,
         .dictionary = {"\x0A", "\x12", "\x15", "\x08", "\xFF\xFF\xFF\xFF\x0F", "\u2581", "<0x41>", "\"F32\"",
                        "\"I64\"", "\"shape\"", "\"data_offsets\"", "\"dtype\"", "\"__metadata__\"",
                        "transformer.layers.", ".self_attn/cache", ".self_attn/offset", "9223372036854775807",
                        "-1", "[2, 1, 99999999, 16, 64]", "\"F16\"", "\"I32\"", "\"BF16\"", "[4294967296, 4294967296]"}});
    // Each input goes through all three readers whatever seed it came from, so a reader also meets
    // files of the other format.
    EXPECT_NO_THROW(fuzz::run(seeds, [](const std::string& input) {
        readAsTokenizer(input);
        readAsVoice(input);
        readAsChatterboxTables(input);
    }, options));
}

}  // namespace
}  // namespace velomir
