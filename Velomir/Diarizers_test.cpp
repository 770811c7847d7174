// Every diarizer through the diarizers' one face, on the engines' generated or scripted models:
// the face's speaker turns are those of the engine's own call, and its progress ends at the whole.
// The offline pipeline's face is the diarizers' factory's, made over the cached set.
#include "Velomir/Diarization/EndToEnd/EndToEndSpeakerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3SpeakerDiarizer.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerDiarizer.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/Diarization/Offline/testdata/GeneratedDiarizerModels.hpp"
#include "Velomir/Diarization/Streaming/StreamingSpeakerDiarizer.hpp"
#include "Velomir/Diarization/Streaming/testdata/ScriptedDiarizerModels.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/LSEENDBundle.hpp"
#include "tools/mlbundle/Nemotron3Bundles.hpp"
#include "tools/mlbundle/SortformerBundle.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <string>
#include <tuple>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::diarizerfaces {
namespace {

// A turn without its random id.
struct Turn {
    std::string speakerId;
    float start, end, quality;
    // Compares the floats exactly, with no tolerance, so both ways of running an engine must
    // arrive at the same values.
    bool operator==(const Turn&) const = default;
};

// Keeps the order of the result's segments, which therefore counts in the comparison.
std::vector<Turn> turnsOf(const DiarizationResult& result) {
    std::vector<Turn> turns;
    for (const auto& segment : result.segments)
        turns.push_back({segment.speakerId, segment.startTimeSeconds, segment.endTimeSeconds, segment.qualityScore});
    return turns;
}

// A timeline's finalized segments as the engine's own slots and times, ordered by start.
std::vector<Turn> timelineTurns(const DiarizerTimeline& timeline) {
    // Slots count from 0 and labels from 1, so slot 0 becomes "S1", the form the face's speaker
    // ids must have.
    std::vector<Turn> turns;
    for (const auto& [slot, speaker] : timeline.speakers())
        for (const auto& segment : speaker->finalizedSegments())
            turns.push_back({"S" + std::to_string(slot + 1), segment.startTime(), segment.endTime(), segment.activity});
    // The turns were gathered speaker by speaker and need putting in time order. The stable sort
    // leaves turns with equal starts in the order they were gathered.
    std::stable_sort(turns.begin(), turns.end(), [](const Turn& a, const Turn& b) { return a.start < b.start; });
    return turns;
}

using DiarizersThroughTheFace = testing::ModelHubTest;

// Each case hears one recording twice, by the engine's own call and through the SpeakerDiarizer
// face, and the loop at the end compares the two lists. Only the face's run reports progress.
TEST_F(DiarizersThroughTheFace, GiveTheTurnsOfEachEnginesOwnCall) {
    struct Case {
        const char* engine;
        std::size_t turns;  // what the engine's own call finds in its recording
        // Returns the engine's own turns first and the face's second, and appends the face's
        // progress to the vector it is given.
        std::function<std::pair<std::vector<Turn>, std::vector<Turn>>(std::vector<double>& progress)> hear;
    };
    const auto progressInto = [](std::vector<double>& progress) {
        // Holds the vector by reference, so the handler may be used only while that vector lives;
        // here it belongs to the loop that calls `hear`.
        return [&progress](double fraction) { progress.push_back(fraction); };
    };
    const std::vector<Case> cases = {
        {"offline pipeline", 3,
         [&](std::vector<double>& progress) {
             // The models must be in the hub's folder before prepareModels and the factory look
             // for them, since offline mode leaves only the cache to load from.
             testmodels::cacheGeneratedDiarizerModels(modelsFolder());
             ModelHub::setOfflineMode(true);
             // Voice A, then B, then A again, four seconds each.
             const auto samples = mlbundle::twoVoiceRecording({}, {{0, 4.0}, {1, 4.0}, {0, 4.0}});
             OfflineDiarizerManager manager(OfflineDiarizerConfig::defaults());
             manager.prepareModels();
             const auto own = turnsOf(manager.process(samples));
             // Made by name through the factory, so this case also covers the factory's choice and
             // its loading of the models.
             const auto face = makeSpeakerDiarizer("offline", {});
             return std::pair{own, turnsOf(face->diarize(samples, progressInto(progress)))};
         }},
        {"streaming diarizer", 2,
         [&](std::vector<double>& progress) {
             // One voice in frames 100 to 400 of each 10 s chunk: two chunks, one speaker.
             std::vector<float> samples(320000);
             // 320000 samples at 16 kHz are 20 s, two windows of 160000. Their values do not steer
             // the result, as the scripted models answer from the slots and the mask.
             std::iota(samples.begin(), samples.end(), 1.0f);
             // Each run needs a fresh manager, because the speaker database carries over between
             // calls and a second run would start with the first one's speaker. The script is
             // declared before the manager so that it is destroyed after it: the models' functions
             // point back into the script.
             const auto run = [&](const std::function<DiarizationResult(DiarizerManager&)>& call) {
                 ScriptedDiarizer script;
                 // Both windows get the same slots and so lead to the same embedding, which makes
                 // two turns of one speaker.
                 script.speak(0, 100, 400);
                 DiarizerManager manager;
                 manager.initialize(script.models());
                 return turnsOf(call(manager));
             };
             // The start of 5 s is an argument here but is fixed in the adapter's constructor
             // below; leaving it out of either would shift every time by 5 s.
             const auto own = run([&](DiarizerManager& manager) { return manager.diarize(samples, 16000, {}, 5); });
             const auto face = run([&](DiarizerManager& manager) {
                 return StreamingSpeakerDiarizer(manager, 5).diarize(samples, progressInto(progress));
             });
             return std::pair{own, face};
         }},
        {"streaming Sortformer", 2,
         [&](std::vector<double>& progress) {
             const auto model = modelsFolder() / "Sortformer.mlmodelc";
             mlbundle::writeSortformerBundle(model, {});
             const auto samples = mlbundle::twoVoiceRecording({}, {{0, 3}, {1, 3}});
             // Two separate diarizers, so neither run can start from state the other left behind.
             SortformerDiarizer own;
             own.initialize(model);
             SortformerDiarizer adapted;
             adapted.initialize(model);
             EndToEndSpeakerDiarizer face(adapted);
             const auto faceTurns = turnsOf(face.diarize(samples, progressInto(progress)));
             return std::pair{timelineTurns(*own.processComplete(samples, std::nullopt, std::nullopt, true, {})), faceTurns};
         }},
        {"LS-EEND, at its own 8 kHz", 3,
         [&](std::vector<double>& progress) {
             const auto path = modelsFolder() / "LSEEND.mlmodelc";
             mlbundle::writeLSEENDBundle(path, {});
             // One loaded model serves both diarizers; what a run accumulates stays in each
             // diarizer.
             const auto model = std::make_shared<LSEENDModel>(path, coreml::MLComputeUnits::cpuOnly);
             // Four stretches but three expected turns: the opening one, with voice -1, must not
             // be heard as a speaker.
             const auto samples = mlbundle::twoVoiceRecording({}, {{-1, 1}, {0, 2}, {1, 2}, {0, 2}});
             LSEENDDiarizer own(model);
             LSEENDDiarizer adapted(model);
             EndToEndSpeakerDiarizer face(adapted);
             const auto faceTurns = turnsOf(face.diarize(samples, progressInto(progress)));
             // The engine's own call is told the recording's rate of 16 kHz, while the face takes
             // samples without a rate and has to supply it itself.
             return std::pair{timelineTurns(*own.processComplete(samples, 16000.0, std::nullopt, true, {})), faceTurns};
         }},
        {"Nemotron 3", 2,
         [&](std::vector<double>& progress) {
             const auto folder = modelsFolder() / "nemotron3";
             std::filesystem::create_directories(folder);
             const auto config = Nemotron3Config::low();
             // The model bundle and the weight files must lie in the same folder, as load is given
             // only that folder and the configuration.
             mlbundle::writeNemotron3MonolithicBundle(folder / config.modelFileName);
             mlbundle::writeNemotron3WeightFiles(folder);
             const auto samples = mlbundle::twoVoiceRecording({}, {{0, 3.0}, {1, 3.0}});
             Nemotron3Diarizer own(config, Nemotron3Models::load(folder, config));
             const auto probabilities = own.process(samples);
             std::vector<Turn> ownTurns;
             // The engine yields probabilities per frame, not turns, so its own segments function
             // cuts them here. The face has to cut in the same way for starts and ends to match
             // exactly. Quality stays 0 until it is filled in below.
             for (const auto& run : Nemotron3Diarizer::segments(probabilities.probabilities, probabilities.frameCount,
                                                                config.numSpeakers, 0.5f, 0.01f, 0.05f))
                 ownTurns.push_back({"S" + std::to_string(run.speakerIndex + 1), run.startSeconds, run.endSeconds, 0});
             Nemotron3Diarizer adapted(config, Nemotron3Models::load(folder, config));
             auto faceTurns = turnsOf(Nemotron3SpeakerDiarizer(adapted).diarize(samples, progressInto(progress)));
             // The engine gives no quality: the face's is the run's mean activity, above the threshold.
             for (std::size_t i = 0; i < faceTurns.size() && i < ownTurns.size(); ++i) {
                 EXPECT_GT(faceTurns[i].quality, 0.5f);
                 EXPECT_LE(faceTurns[i].quality, 1.0f);
                 // Copied only after its range is checked, so the exact comparison at the end
                 // still tests speaker and times. The loop stops at the shorter list, leaving a
                 // difference in length for that comparison to report.
                 ownTurns[i].quality = faceTurns[i].quality;
             }
             return std::pair{ownTurns, faceTurns};
         }},
    };
    for (const auto& c : cases) {
        // Adds the engine's name to any failure message from this round.
        SCOPED_TRACE(c.engine);
        std::vector<double> progress;
        const auto [own, face] = c.hear(progress);
        // The fixed count keeps two empty lists from passing as equal.
        EXPECT_EQ(own.size(), c.turns);
        EXPECT_EQ(face, own);
        // An assertion rather than an expectation, since back() on an empty vector is undefined; a
        // failure here also ends the remaining cases.
        ASSERT_FALSE(progress.empty());
        // Repeated values are allowed, as in 0.5, 0.5, 1; only a step backwards fails.
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    }
}

}  // namespace
}  // namespace velomir::diarizerfaces
