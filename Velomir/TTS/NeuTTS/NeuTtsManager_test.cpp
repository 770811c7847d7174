/*
 * Covers what needs no model files: the wording and arithmetic of the log line, and the early
 * refusal of a bad topK.
 */
#include "Velomir/TTS/NeuTTS/NeuTtsManager.hpp"
#include "Velomir/TTS/NeuTTS/NeuTtsError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(NeuTtsManager, TheSynthesisLineCountsTheEndMarkerAmongTheDecodedTokens) {
    EXPECT_EQ(NeuTtsManager::synthesizedLine(48000, 100, 0.1234, 2.5, 101, 0.05),
              "Synthesized 2.00s (100 codes): prefill 123ms, decode 24.8ms/token, codec 50ms");
    // With zero tokens the divisor becomes 1, so the whole 0.5 s shows as 500.0ms.
    EXPECT_EQ(NeuTtsManager::synthesizedLine(480, 1, 0, 0.5, 0, 0),
              "Synthesized 0.02s (1 codes): prefill 0ms, decode 500.0ms/token, codec 0ms");
}

TEST(NeuTtsManager, ATopKBelowOneIsRefusedBeforeAnyLoad) {
    NeuTtsManager manager;
    EXPECT_THROW(manager.synthesize("a", "vexa", "neutral", 0), NeuTtsError);
    // Still unloaded afterwards, so the refusal came before any load.
    EXPECT_FALSE(manager.isLoaded());
}

}  // namespace
}  // namespace velomir
