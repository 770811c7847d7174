/*
 * Checks the shared streaming helpers directly, without a recognizer or a model. The end-of-stream
 * cases record the chunks the handler receives, then look at what is left in the buffer, both
 * after success and after a handler that throws. The text case builds a real tokenizer from a
 * small vocabulary file.
 */
#include "Velomir/ASR/Streaming/StreamingAsrUtils.hpp"

#include "Velomir/ASR/Tokenizer.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;

TEST(StreamingAsrUtilsTest, TokensToTextJoinsKnownPiecesAsWords) {
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's file.
    const fs::path file = fs::temp_directory_path() / ("streaming-vocab-" + std::to_string(::getpid()) + ".json");
    foundation::writeFileAtomically(file, std::string(R"({"1": "\u2581Hel", "2": "lo", "3": "\u2581world", "4": "\t"})"));
    const Tokenizer tokenizer(file);
    fs::remove(file);
    struct Case {
        std::vector<std::int64_t> ids;
        std::string text;
    };
    // Id 99 is not in the vocabulary and adds nothing, so "Hel" and "lo" still join. Id 4 is a
    // tab, which is trimmed at both ends.
    for (const auto& c : std::vector<Case>{{{}, ""}, {{1, 2, 3}, "Hello world"}, {{1, 99, 2}, "Hello"}, {{4, 3, 4}, "world"}})
        EXPECT_EQ(StreamingAsrUtils::tokensToText(c.ids, tokenizer), c.text);
}

TEST(StreamingAsrUtilsTest, RemainingAudioGoesOutWholeChunksFirstThenPadded) {
    std::vector<std::vector<float>> chunks;
    auto record = [&](std::span<const float> chunk) { chunks.emplace_back(chunk.begin(), chunk.end()); };

    std::vector<float> empty;
    EXPECT_FALSE(StreamingAsrUtils::processRemainingAudio(empty, 2560, record));
    EXPECT_TRUE(chunks.empty());

    std::vector<float> hundred(100, 0.5f);
    // Index 99 holds the last real sample and index 100 the first of 2,460 zeros.
    EXPECT_TRUE(StreamingAsrUtils::processRemainingAudio(hundred, 2560, record));
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_EQ(chunks[0].size(), 2560u);
    EXPECT_EQ(chunks[0][99], 0.5f);
    EXPECT_EQ(chunks[0][100], 0.0f);
    EXPECT_TRUE(hundred.empty());

    chunks.clear();
    std::vector<float> longer(5, 0.0f);
    for (std::size_t i = 0; i < longer.size(); ++i) longer[i] = float(i + 1);
    // Five samples in chunks of two: {1, 2} and {3, 4} are taken whole, and the 5 goes out with
    // one zero.
    StreamingAsrUtils::processRemainingAudio(longer, 2, record);
    EXPECT_EQ(chunks, (std::vector<std::vector<float>>{{1, 2}, {3, 4}, {5, 0}}));
    EXPECT_TRUE(longer.empty());
}

TEST(StreamingAsrUtilsTest, AFailingChunkKeepsItsSamplesUnpadded) {
    for (int failAt : {0, 1}) {
        std::vector<float> samples = {1, 2, 3};
        int calls = 0;
        auto failing = [&](std::span<const float>) {
            // Failing at call 0 hits the whole chunk {1, 2}, so nothing has been removed yet.
            // Failing at call 1 hits the padded {3, 0}, and the buffer must then hold {3} without
            // the zero.
            if (calls++ == failAt) throw std::runtime_error("chunk failed");
        };
        EXPECT_THROW(StreamingAsrUtils::processRemainingAudio(samples, 2, failing), std::runtime_error);
        EXPECT_EQ(samples, failAt == 0 ? (std::vector<float>{1, 2, 3}) : (std::vector<float>{3})) << failAt;
    }
}

TEST(StreamingAsrUtilsTest, ResetBuffersEmptiesTheListsAndTheCounter) {
    std::vector<float> samples(10, 1.0f);
    std::vector<std::int64_t> ids = {1, 2};
    int chunks = 7;
    StreamingAsrUtils::resetBuffers(samples, ids, chunks);
    EXPECT_TRUE(samples.empty() && ids.empty());
    EXPECT_EQ(chunks, 0);
}

}  // namespace
}  // namespace velomir
