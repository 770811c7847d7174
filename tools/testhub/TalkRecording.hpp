#pragma once
// The recording the test hub's generated model sets transcribe: eight seconds of scripted speech
// ("Hello world again.") that the generated recognizer decodes, spoken in the two synthetic
// voices the generated diarizer set tells apart (voice A for 2.4 s with "Hello world", voice B
// for 2.6 s with "again.", voice A again for the last 3 s), so "--speakers" labels two speakers.
//
// The recognizer hears only the first samples of each 1280-sample frame (the script's token and
// duration slots); the voices fill the rest of every frame, which the diarizer hears.
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"

#include <cstddef>
#include <vector>

namespace testhub {

inline std::vector<float> talkRecording() {
    using velomir::testing::Slot;
    const auto scripted = velomir::testing::scriptedSamples(
        128000, {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {40, Slot::again}, {41, Slot::fullStop}});
    const auto voices = mlbundle::twoVoiceRecording({}, {{0, 2.4}, {1, 2.6}, {0, 3.0}});
    const auto layout = velomir::testing::scriptedLayout();
    const auto heard = std::size_t(layout.vocabularySize + 1 + layout.durationBins);  // the slots read
    std::vector<float> samples(scripted.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = i % std::size_t(layout.frameSamples) < heard ? scripted[i] : voices.at(i);
    return samples;
}

}  // namespace testhub
