// The tone-scripted set, as the desktop's end-to-end dictation hears it through a sound server:
// the script decodes the same from whatever sample the recording starts at.
#include "Velomir/ASR/Parakeet/AsrManager.hpp"

#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

using testing::Slot;

TEST(AsrManagerTones, TheToneScriptIsHeardFromAnyStartingSampleAndAtAQuieterLevel) {
    audiofixtures::TemporaryFolder folder;
    AsrManager manager(ASRConfig::defaultConfig(),
                       testing::makeModelSet(folder.path(), AsrModelVersion::v3, testing::toneLayout()));
    const auto script = testing::scriptedToneSamples({Slot::hel, Slot::lo, Slot::world, Slot::fullStop});
    struct Row {
        size_t silenceBefore;
        float level;
        const char* text;
    };
    const Row rows[] = {
        {0, 1.0f, "Hello world."},    {1, 1.0f, "Hello world."},   {333, 1.0f, "Hello world."},
        {640, 1.0f, "Hello world."},  {1279, 1.0f, "Hello world."}, {8000, 1.0f, "Hello world."},
        {517, 0.9f, "Hello world."},
        // Too quiet for any slot to beat the blank: nothing is heard.
        {517, 0.3f, ""},
    };
    for (const auto& row : rows) {
        std::vector<float> samples(row.silenceBefore, 0.0f);
        for (float sample : script) samples.push_back(sample * row.level);
        samples.resize(samples.size() + 16000, 0.0f);
        TdtDecoderState state(manager.decoderLayerCount());
        EXPECT_EQ(manager.transcribeSamples(samples, state).text, row.text)
            << row.silenceBefore << " samples of silence first, level " << row.level;
    }
}

}  // namespace
}  // namespace velomir
