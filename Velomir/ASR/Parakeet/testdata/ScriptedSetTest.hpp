#pragma once
// A test suite over one generated recognizer set, written and loaded once per suite.
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace velomir::testing {

template <std::int64_t lengthHop>
class ScriptedSetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = std::make_unique<audiofixtures::TemporaryFolder>();
        models_ = std::make_unique<AsrModels>(makeScriptedModelSet(folder_->path(), AsrModelVersion::v3, lengthHop));
    }
    static void TearDownTestSuite() {
        models_.reset();
        folder_.reset();
    }
    // The set, labelled as another version where a test needs that version's behaviour.
    static AsrModels modelsOf(AsrModelVersion version = AsrModelVersion::v3) {
        AsrModels models = *models_;
        models.version = version;
        return models;
    }

private:
    static inline std::unique_ptr<audiofixtures::TemporaryFolder> folder_;
    static inline std::unique_ptr<AsrModels> models_;
};

}  // namespace velomir::testing
