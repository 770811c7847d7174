// The Pocket engine's error reads as the generic synthesis error does.
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(PocketTTSError, ReadsAsTheGenericSynthesisError) {
    EXPECT_STREQ(PocketTTSError::corruptedModel("mimi").what(), "Model mimi is corrupted");
    EXPECT_STREQ(PocketTTSError::processingFailed("x").what(), TTSError::processingFailed("x").what());
    EXPECT_EQ(PocketTTSError::processingFailed("x").errorCase(), TTSError::Case::processingFailed);
    EXPECT_EQ(PocketTTSError::modelNotFound("mimi").message(), "mimi");
}

}  // namespace
}  // namespace velomir
