/*
 * Checks metadata decoding from both sides: a small valid config must survive a round trip, and
 * variants of it with one aspect broken must be refused with a message naming the culprit. The
 * derived sizes are checked against values worked out by hand.
 */
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDError.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDMetadata.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using ::testing::HasSubstr;

// Has to stay valid as a whole, since the refusal cases are edits of it and should fail only for
// what they change.
const char* kSnake = R"({"chunk_size": 4, "frame_duration_seconds": 0.1, "max_speakers": 4, "sample_rate": 8000,
  "max_nspks": 4, "hop_length": 80, "win_length": 200, "n_mels": 16, "context_size": 10, "subsampling": 10,
  "conv_delay": 2, "n_units": 16, "n_heads": 2, "enc_n_layers": 1, "dec_n_layers": 1, "conv_kernel_size": 3})";

// Changes the first match only. If a case's single edit finds nothing, the valid text comes back,
// decodes, and is reported as accepted.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(LSEENDMetadataTest, SnakeAndCamelCaseDecodeToOneRecord) {
    const auto snake = LSEENDMetadata::decode(kSnake);
    EXPECT_EQ(snake.chunkSize, 4);
    EXPECT_EQ(snake.maxNspks, 4);
    EXPECT_EQ(snake.encNLayers, 1);
    EXPECT_EQ(snake.convKernelSize, 3);
    EXPECT_FLOAT_EQ(snake.frameDurationSeconds, 0.1f);
    // encode() writes camel case, so this covers the second spelling as well as the round trip.
    EXPECT_EQ(LSEENDMetadata::decode(snake.encode()), snake);
    // (4 - 1) * 10 + 2 * 10 + 1 = 51.
    EXPECT_EQ(snake.inputMelFrames(), 51);
    EXPECT_EQ(snake.headDim(), 8);
}

// Uses a bare record because decode() would refuse a window of 0. 512 must stay 512, while 513
// moves up to 1024.
TEST(LSEENDMetadataTest, FFTSizeIsTheNextPowerOfTwo) {
    LSEENDMetadata metadata;
    for (const auto& [window, fft] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {400, 512}, {512, 512}, {513, 1024}}) {
        metadata.winLength = window;
        EXPECT_EQ(metadata.nFFT(), fft) << window;
    }
}

TEST(LSEENDMetadataTest, MetadataNoModelCanServeIsRefusedNamingTheField) {
    // Three stages are covered: key lookup and type, the early limit on unsigned values
    // (99999999999), and validate(). With n_units 1048576 and 2 heads, headDim is 524288, so
    // encRetKv needs 2^39 elements against a limit of 2^24.
    const std::vector<std::pair<std::string, std::string>> cases{
        {replaced(kSnake, "\"n_heads\": 2", "\"n_heads\": 0"), "nHeads"},
        {replaced(kSnake, "\"n_heads\": 2", "\"n_heads\": 3"), "nHeads 3 does not divide nUnits"},
        {replaced(kSnake, "\"sample_rate\": 8000", "\"sample_rate\": 0"), "sampleRate"},
        {replaced(kSnake, "\"chunk_size\": 4", "\"chunk_size\": -4"), "chunkSize"},
        {replaced(kSnake, "\"n_units\": 16", "\"n_units\": 1048576"), "encRetKv"},
        // 2^20 layers x 2^20 speakers x 4096 x 4096 is 2^64: the product must not wrap to zero.
        {replaced(replaced(replaced(replaced(kSnake, "\"n_units\": 16", "\"n_units\": 4096"), "\"n_heads\": 2",
                                    "\"n_heads\": 1"),
                           "\"dec_n_layers\": 1", "\"dec_n_layers\": 1048576"),
                  "\"max_nspks\": 4", "\"max_nspks\": 1048576"),
         "decRetKv"},
        {replaced(kSnake, "\"n_mels\": 16", "\"n_mels\": 99999999999"), "nMels"},
        {replaced(kSnake, "\"n_mels\": 16,", ""), "Missing key `nMels`"},
        {replaced(kSnake, "\"n_mels\": 16", "\"n_mels\": \"16\""), "`nMels`"},
        {replaced(kSnake, "\"frame_duration_seconds\": 0.1", "\"frame_duration_seconds\": 0"), "frameDurationSeconds"},
        {"[1, 2]", "not a JSON object"},
    };
    for (const auto& [json, expected] : cases) {
        try {
            LSEENDMetadata::decode(json);
            // Not fatal, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << expected;
        } catch (const LSEENDError& error) {
            EXPECT_EQ(error.errorCase(), LSEENDError::Case::initializationFailed);
            // A substring is enough, which leaves the rest of the wording free to change.
            EXPECT_THAT(error.what(), HasSubstr(expected));
        }
    }
}

}  // namespace
}  // namespace velomir
