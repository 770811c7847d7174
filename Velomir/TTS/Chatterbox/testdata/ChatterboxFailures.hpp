#pragma once
// For the Chatterbox tests: the ChatterboxError a call throws, or the text of
// the malformed-asset error it throws.
#include "Velomir/TTS/Chatterbox/ChatterboxError.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace velomir::testing {

// processingFailed("no failure") when the call returns.
inline ChatterboxError chatterboxErrorOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const ChatterboxError& error) {
        return error;
    }
    return ChatterboxError::processingFailed("no failure");
}

// The description of the malformedAsset error the call throws; "no failure"
// when it returns.
inline std::string malformedText(const std::function<void()>& body) {
    const auto error = chatterboxErrorOf(body);
    if (error.errorCase() == ChatterboxError::Case::processingFailed && error.text() == "no failure")
        return "no failure";
    EXPECT_EQ(error.errorCase(), ChatterboxError::Case::malformedAsset);
    return error.what();
}

}  // namespace velomir::testing
