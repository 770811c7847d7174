/*
 * Covers three readers: voice-style JSON files, the model configuration, and the voices and vector
 * estimators found by name. The voice-style tests build JSON text with styleFile, write it into a
 * temporary folder through the fixture, and compare either the loaded fields or the error text
 * that failure returns. The configuration and option tests work on strings and values in memory
 * and need no folder.
 */
#include "Velomir/TTS/Supertonic/Supertonic3VoiceStyle.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/Foundation/testdata/HostileFiles.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Config.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Options.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

// A voice-style file with the given dims, every value `value` (as many as the dims hold, or `count`).
std::string styleFile(const std::string& ttlDims, const std::string& dpDims, std::size_t ttlCount = 12800,
                      const std::string& type = "float32") {
    // Puts all values in one innermost array, [[[0.5,0.5,...]]], whatever the dims say. A file
    // with dims [1, 50, 256] that loads therefore shows that the shape is taken from "dims" and
    // not from the nesting of "data".
    const auto row = [](std::size_t count) {
        std::string values;
        for (std::size_t i = 0; i < count; ++i) values += (i ? "," : "") + std::string("0.5");
        return "[[[" + values + "]]]";
    };
    // The counts fit the expected shapes: 1 * 50 * 256 = 12800 for style_ttl and 1 * 8 * 16 = 128
    // for style_dp. The last two parameters change style_ttl alone; style_dp keeps 128 values and
    // the type float32.
    return "{\"style_ttl\": {\"data\": " + row(ttlCount) + ", \"dims\": " + ttlDims + ", \"type\": \"" + type +
           "\"}, \"style_dp\": {\"data\": " + row(128) + ", \"dims\": " + dpDims + ", \"type\": \"float32\"}}";
}

class Supertonic3VoiceStyleTest : public ::testing::Test {
protected:
    fs::path write(const std::string& name, const std::string& text) {
        const fs::path file = folder.path() / name;
        foundation::writeFileAtomically(file, text);
        return file;
    }
    // Turns a load into a string, so a test can compare the whole message or its start. A file
    // that loads gives "(loaded)", which matches no expected message, and an exception that is not
    // a Supertonic3Error passes through and fails the test.
    std::string failure(const fs::path& file) {
        try {
            Supertonic3VoiceStyle::load(file);
        } catch (const Supertonic3Error& error) {
            return error.what();
        }
        return "(loaded)";
    }
    // GoogleTest builds a new fixture object for each test, so files written by one test are not
    // seen by the next.
    testhub::TemporaryFolder folder;
};

TEST_F(Supertonic3VoiceStyleTest, LoadsTheShapesItExpectsUnderTheFilesName) {
    const auto style = Supertonic3VoiceStyle::load(write("my-voice.json", styleFile("[1, 50, 256]", "[1, 8, 16]")));
    EXPECT_EQ(style.name, "my-voice");
    EXPECT_EQ(style.ttlValues.size(), 12800u);
    EXPECT_EQ(style.ttlDims, (std::vector<std::int64_t>{1, 50, 256}));
    EXPECT_EQ(style.dpValues.size(), 128u);
    // 0.5 has an exact binary form, so comparing floats for equality holds here.
    EXPECT_EQ(style.dpValues[5], 0.5f);
    EXPECT_EQ(Supertonic3VoiceStyle::load(write("F2.json", styleFile("[1,50,256]", "[1,8,16]"))).name, "F2");
    // Fewer values than the dims hold and any type text load; the tensors are checked later.
    EXPECT_EQ(Supertonic3VoiceStyle::load(write("short.json", styleFile("[1,50,256]", "[1,8,16]", 12000, "fp64")))
                  .ttlValues.size(),
              12000u);
}

TEST_F(Supertonic3VoiceStyleTest, NamesTheComponentWhoseShapeIsWrongAndTheUnreadableFile) {
    // 16 * 8 is also 128, so the number of values would fit; the order of the dims alone makes
    // this a mismatch.
    EXPECT_EQ(failure(write("a.json", styleFile("[1, 50, 256]", "[1, 16, 8]"))),
              "Supertonic3 voice style style_dp shape mismatch: expected [1, 8, 16], got [1, 16, 8]");
    // Both shapes are wrong here and the message names style_ttl, which fixes the order of the two
    // checks.
    EXPECT_EQ(failure(write("b.json", styleFile("[50, 256]", "[1, 16, 8]"))),
              "Supertonic3 voice style style_ttl shape mismatch: expected [1, 50, 256], got [50, 256]");
    const fs::path missing = folder.path() / "missing.json";
    // rfind(prefix, 0) tries position 0 alone, so a result of 0 means "starts with". The rest of
    // the message is left open.
    EXPECT_EQ(failure(missing).rfind("Supertonic3 voice style load failed at " + missing.string() + ": ", 0), 0u);
    // One value under dims that hold 12800 and the type "x" are not what gets reported: the
    // missing key is.
    const fs::path noDp = write("c.json", "{\"style_ttl\": {\"data\": [[[1]]], \"dims\": [1, 50, 256], \"type\": \"x\"}}");
    EXPECT_EQ(failure(noDp), "Supertonic3 voice style load failed at " + noDp.string() + ": decode: key \"style_dp\" not found");
    // Plain numbers stand where nested arrays are expected, so decoding fails inside style_ttl,
    // and the message must carry that key.
    const fs::path flat = write("d.json", "{\"style_ttl\": {\"data\": [1, 2], \"dims\": [1, 50, 256], \"type\": \"x\"}, "
                                          "\"style_dp\": {\"data\": [[[1]]], \"dims\": [1, 8, 16], \"type\": \"x\"}}");
    EXPECT_EQ(failure(flat).rfind("Supertonic3 voice style load failed at " + flat.string() + ": decode: \"style_ttl\": ", 0), 0u)
        << failure(flat);
}

TEST_F(Supertonic3VoiceStyleTest, RefusesHostileFilesAndValuesBeyondAFloat) {
    for (const auto& hostile : testing::hostileFiles(folder.path(), "voice.json", 4u << 20, "{"))
        EXPECT_EQ(failure(hostile.path).rfind("Supertonic3 voice style load failed at " + hostile.path.string() + ": ", 0), 0u)
            << hostile.kind << ": " << failure(hostile.path);
    std::string infinite = styleFile("[1, 50, 256]", "[1, 8, 16]");
    // style_dp is written last, so the last "0.5" is its final value. -1e39 is an ordinary double
    // but lies beyond the largest float, about 3.4e38, so it has no finite float value.
    infinite.replace(infinite.rfind("0.5"), 3, "-1e39");
    const fs::path file = write("inf.json", infinite);
    EXPECT_EQ(failure(file), "Supertonic3 voice style load failed at " + file.string() +
                                 ": \"style_dp\" holds a value that is not a finite number");
}

TEST(Supertonic3ConfigTest, DecodesTheFourRequiredIntegers) {
    // The unknown keys "tts_version" and "extra" must not disturb decoding. The four numbers all
    // differ from the defaults, so a decoder that fell back to defaults would be noticed.
    const auto config = Supertonic3Config::decode(
        R"({"tts_version": "3", "ae": {"sample_rate": 24000, "base_chunk_size": 256, "extra": 1},
            "ttl": {"chunk_compress_factor": 4, "latent_dim": 16}})");
    EXPECT_EQ(config.ae.sampleRate, 24000);
    EXPECT_EQ(config.ae.baseChunkSize, 256);
    EXPECT_EQ(config.ttl.chunkCompressFactor, 4);
    EXPECT_EQ(config.ttl.latentDim, 16);
    // Comparing the text fixes the key order and the lack of spaces as well as the default values.
    EXPECT_EQ(Supertonic3Config::defaultConfig().encode(),
              R"({"ae":{"sample_rate":44100,"base_chunk_size":512},"ttl":{"chunk_compress_factor":6,"latent_dim":24}})");
    EXPECT_EQ(Supertonic3Config::decode(Supertonic3Config::defaultConfig().encode()), Supertonic3Config::defaultConfig());
    // In turn: latent_dim missing, a fraction where an integer is needed, the whole "ae" object
    // missing, an array in place of an object, and JSON that breaks off.
    for (const char* broken : {R"({"ae": {"sample_rate": 1, "base_chunk_size": 2}, "ttl": {"chunk_compress_factor": 3}})",
                               R"({"ae": {"sample_rate": 1.5, "base_chunk_size": 2}, "ttl": {"chunk_compress_factor": 3, "latent_dim": 4}})",
                               R"({"ttl": {"chunk_compress_factor": 3, "latent_dim": 4}})", "[]", "{"})
        EXPECT_THROW(Supertonic3Config::decode(broken), std::runtime_error) << broken;
}

TEST(Supertonic3OptionsTest, VoicesAndEstimatorsByTheirNames) {
    // fromName takes "m3" as well as "F1", while fromRawValue refuses "m3": the raw values are
    // matched with their case, as the capital in "F3.json" also suggests.
    EXPECT_EQ(Supertonic3Voices::fromName("m3"), Supertonic3Voice::m3);
    EXPECT_EQ(Supertonic3Voices::fromName("F1"), Supertonic3Voice::f1);
    EXPECT_EQ(fromRawValue<Supertonic3Voice>("m3"), std::nullopt);
    EXPECT_EQ(Supertonic3Voices::fromName("x1"), std::nullopt);
    EXPECT_EQ(Supertonic3Voices::voiceStylePath(Supertonic3Voice::f3), "voice_styles/F3.json");
    EXPECT_EQ(Supertonic3Voices::defaultVoice, Supertonic3Voice::m1);

    using VE = Supertonic3VectorEstimator;
    using Q = Supertonic3Quantization;
    EXPECT_EQ(VE::defaultOption(), VE::aneBucketed(Q::int4));
    EXPECT_NE(VE::aneBucketed(Q::int8), VE::aneBucketed(Q::int4));
    EXPECT_NE(VE::dynamic(Q::int4), VE::aneBucketed(Q::int4));
    // Equality covers the quantization too, so fp16Dynamic has to carry a fixed one, int8, for two
    // such values to compare equal.
    EXPECT_EQ(VE::fp16Dynamic(), (VE{VE::Kind::fp16Dynamic, Q::int8}));
    EXPECT_EQ(VE::dynamic(Q::int6).variantName(), "dyn-int6");
    EXPECT_EQ(VE::aneBucketed(Q::int8).variantName(), "ane-int8");
    // The two directions differ for this kind: it has no variant name, yet fromVariantName accepts
    // "fp16" for it.
    EXPECT_EQ(VE::fp16Dynamic().variantName(), std::nullopt);
    EXPECT_EQ(VE::fromVariantName("dyn-int8"), VE::dynamic(Q::int8));
    EXPECT_EQ(VE::fromVariantName("fp16"), VE::fp16Dynamic());
    // An unknown bit width, an empty one, a missing prefix and a prefix in capitals each give
    // nullopt and no nearest match.
    for (const char* wrong : {"ane-int5", "dyn-", "int4", "ANE-int4"}) EXPECT_EQ(VE::fromVariantName(wrong), std::nullopt) << wrong;
}

}  // namespace
}  // namespace velomir
