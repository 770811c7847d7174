/*
 * Checks how the end-to-end diarizer configs are validated and how they describe themselves in one
 * line. Each refusal test hands expectConfigRefusals a valid starting config and a table whose
 * rows pair a change to one field with text the error must contain, and gives the exception type
 * as a template argument. The two speaker-cache configs take most of their rows from one template
 * and append their own. The describe checks then pin default and preset values along with their
 * printed form.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Config.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerConfig.hpp"
#include "Velomir/Diarization/EndToEnd/SortformerError.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

// NaN compares false with every bound, so a plain check such as value < 0 lets it pass; these rows
// hold the float fields to a test that catches it.
constexpr float kEndToEndNan = std::numeric_limits<float>::quiet_NaN();

TEST(DiarizerTimelineConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    using TimelineCase = testing::ConfigRefusalCase<DiarizerTimelineConfig>;
    // The onsetPadFrames row spells out the whole sentence, while the similar rows list just the
    // field and its value. The pad, length and storage rows use -1 to -5, a different value each,
    // so a message that printed another field's value would not match.
    testing::expectConfigRefusals<std::invalid_argument>(
        DiarizerTimelineConfig::defaults(),
        std::vector<TimelineCase>{
            {[](DiarizerTimelineConfig& c) { c.numSpeakers = 0; }, {"at least 1 speaker slot, not 0"}},
            {[](DiarizerTimelineConfig& c) { c.frameDurationSeconds = 0; }, {"frameDurationSeconds", "got 0.0"}},
            {[](DiarizerTimelineConfig& c) { c.frameDurationSeconds = std::numeric_limits<float>::infinity(); },
             {"frameDurationSeconds", "got inf"}},
            {[](DiarizerTimelineConfig& c) { c.onsetThreshold = kEndToEndNan; }, {"onsetThreshold", "got nan"}},
            {[](DiarizerTimelineConfig& c) { c.offsetThreshold = kEndToEndNan; }, {"offsetThreshold", "got nan"}},
            {[](DiarizerTimelineConfig& c) { c.onsetPadFrames = -1; }, {"onsetPadFrames must be 0 or more, got -1"}},
            {[](DiarizerTimelineConfig& c) { c.offsetPadFrames = -2; }, {"offsetPadFrames", "got -2"}},
            {[](DiarizerTimelineConfig& c) { c.minFramesOn = -3; }, {"minFramesOn", "got -3"}},
            {[](DiarizerTimelineConfig& c) { c.minFramesOff = -4; }, {"minFramesOff", "got -4"}},
            {[](DiarizerTimelineConfig& c) { c.maxStoredFrames = -5; }, {"maxStoredFrames", "got -5"}},
        });
    // maxStoredFrames is unset by default and prints as none, so an unset optional cannot be
    // mistaken for a number.
    EXPECT_EQ(DiarizerTimelineConfig::defaults().describe(),
              "numSpeakers=4, frameDurationSeconds=0.08, onsetThreshold=0.5, offsetThreshold=0.5, onsetPadFrames=0, "
              "offsetPadFrames=0, minFramesOn=0, minFramesOff=0, maxStoredFrames=none, activityType=sigmoids, "
              "storeSegments=true");
}

// The rules both speaker-cache diarizers share, broken on each in turn.
template <typename Config>
std::vector<testing::ConfigRefusalCase<Config>> sharedSpeakerCacheCases() {
    // Config must have all these field names, and a row added here is demanded of both
    // SortformerConfig and Nemotron3Config. Sizes, rates and periods are broken with 0 or less,
    // the contexts with -1: for chunkLeftContext the message gives 0 as the lowest value allowed,
    // and the fast preset below uses it.
    return {
        {[](Config& c) { c.numSpeakers = 0; }, {"numSpeakers must be at least 1, got 0"}},
        {[](Config& c) { c.preEncoderDims = 0; }, {"preEncoderDims", "got 0"}},
        {[](Config& c) { c.subsamplingFactor = -8; }, {"subsamplingFactor", "got -8"}},
        {[](Config& c) { c.melFeatures = 0; }, {"melFeatures", "got 0"}},
        {[](Config& c) { c.sampleRate = 0; }, {"sampleRate", "got 0"}},
        {[](Config& c) { c.chunkLen = 0; }, {"chunkLen", "got 0"}},
        {[](Config& c) { c.chunkLeftContext = -1; }, {"chunkLeftContext must be at least 0, got -1"}},
        {[](Config& c) { c.chunkRightContext = -1; }, {"chunkRightContext", "got -1"}},
        {[](Config& c) { c.fifoLen = -1; }, {"fifoLen", "got -1"}},
        {[](Config& c) { c.spkcacheLen = 0; }, {"spkcacheLen", "got 0"}},
        {[](Config& c) { c.spkcacheUpdatePeriod = 0; }, {"spkcacheUpdatePeriod", "got 0"}},
        {[](Config& c) { c.spkcacheSilFramesPerSpk = -1; }, {"spkcacheSilFramesPerSpk", "got -1"}},
        {[](Config& c) { c.maxIndex = -1; }, {"maxIndex", "got -1"}},
        {[](Config& c) { c.silenceThreshold = kEndToEndNan; }, {"silenceThreshold must be a finite number, got nan"}},
        {[](Config& c) { c.predScoreThreshold = kEndToEndNan; }, {"predScoreThreshold", "got nan"}},
        {[](Config& c) { c.scoresBoostLatest = std::numeric_limits<float>::infinity(); }, {"scoresBoostLatest", "got inf"}},
        {[](Config& c) { c.strongBoostRate = kEndToEndNan; }, {"strongBoostRate"}},
        {[](Config& c) { c.weakBoostRate = kEndToEndNan; }, {"weakBoostRate"}},
        {[](Config& c) { c.minPosScoresRate = kEndToEndNan; }, {"minPosScoresRate"}},
    };
}

TEST(SortformerConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    // The template returns a fresh vector, so rows appended here stay out of the Nemotron3 test.
    auto cases = sharedSpeakerCacheCases<SortformerConfig>();
    cases.push_back({[](SortformerConfig& c) { c.melWindow = 0; }, {"melWindow", "got 0"}});
    cases.push_back({[](SortformerConfig& c) { c.melStride = 0; }, {"melStride", "got 0"}});
    testing::expectConfigRefusals<SortformerError>(SortformerConfig::defaultPreset(), cases);
    // A preset that broke one of the rules above would throw here, so tightening a rule also tests
    // it against the default variant.
    for (const auto variant : {ModelNames::Sortformer::defaultVariant}) EXPECT_NO_THROW(SortformerConfig::preset(variant).validate());
    const std::string line = SortformerConfig{}.describe();
    // Cuts the line before numSpeakers, so just the leading fields are compared. If the marker
    // were absent, find would give npos, substr would return the whole line and the comparison
    // would fail.
    EXPECT_EQ(line.substr(0, line.find(", numSpeakers")), "modelVariant=none, precision=fp16, melWindow=400, melStride=160");
    EXPECT_NE(line.find("chunkLen=6, chunkLeftContext=1, chunkRightContext=7, fifoLen=40, spkcacheLen=188"),
              std::string::npos);
    EXPECT_NE(line.find("silenceThreshold=0.2, predScoreThreshold=0.25"), std::string::npos);
}

TEST(SortformerConfigValidation, OfflineConfigurationRefusesWhatTheDiarizerCannotRun) {
    using OfflineCase = testing::ConfigRefusalCase<OfflineSortformerConfig>;
    // numSpeakers is refused on both sides: 0 is below the range and 9 is the first count above
    // the limit of 8. windowOutputFrames is judged together with the subsampling factor of 8: 1 <<
    // 29 frames times 8 is 4294967296, or 2^32, more than a 32-bit integer holds, so the check has
    // to catch a product too large as well as a value of 0.
    testing::expectConfigRefusals<std::invalid_argument>(
        OfflineSortformerConfig::defaults(),
        std::vector<OfflineCase>{
            {[](OfflineSortformerConfig& c) { c.numSpeakers = 0; }, {"needs 1 speaker or more"}},
            {[](OfflineSortformerConfig& c) { c.numSpeakers = 9; }, {"at most 8 speakers, not 9"}},
            {[](OfflineSortformerConfig& c) { c.windowOutputFrames = 0; }, {"not 0 of 8"}},
            {[](OfflineSortformerConfig& c) { c.windowOutputFrames = 1 << 29; }, {"not 536870912 of 8"}},
            {[](OfflineSortformerConfig& c) { c.sampleRate = 0; }, {"sample rate must be positive"}},
            {[](OfflineSortformerConfig& c) { c.melStride = 0; }, {"melStride", "got 0"}},
        });
    EXPECT_EQ(OfflineSortformerConfig::defaults().describe(),
              "precision=fp16, windowOutputFrames=384, subsamplingFactor=8, numSpeakers=4, melFeatures=128, "
              "sampleRate=16000, melWindow=400, melStride=160, overlapOutputFrames=100");
}

TEST(Nemotron3ConfigValidation, RefusesEachFieldOutOfRangeNamingItAndItsValue) {
    auto cases = sharedSpeakerCacheCases<Nemotron3Config>();
    cases.push_back({[](Nemotron3Config& c) { c.upsampleFactor = 0; }, {"upsampleFactor", "got 0"}});
    cases.push_back({[](Nemotron3Config& c) { c.modelFileName.clear(); }, {"modelFileName must be not empty"}});
    testing::expectConfigRefusals<Nemotron3Error>(Nemotron3Config{}, cases);
    // The variant name is streamed into the failure text, since the loop would otherwise not tell
    // which one was refused.
    for (const char* variant : {"offline", "ultra", "fast128", "c256-split", "fast32-int8"})
        EXPECT_NO_THROW(Nemotron3Config::fromVariant(variant)->validate()) << variant;
    const std::string line = Nemotron3Config::fast().describe();
    EXPECT_EQ(line.substr(0, line.find(", numSpeakers")),
              "modelFileName=Nemotron3Diarizer_fast.mlmodelc, splitGraph=false, upsampleFactor=8");
    EXPECT_NE(line.find("chunkLen=9, chunkLeftContext=0, chunkRightContext=4, fifoLen=40, spkcacheLen=264, "
                        "spkcacheUpdatePeriod=40"),
              std::string::npos);
}

}  // namespace
}  // namespace velomir
