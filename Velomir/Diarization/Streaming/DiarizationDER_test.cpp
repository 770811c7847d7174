/*
 * Checks the error rate and the collar mask against figures worked out by hand, then the JSON form
 * of speaker turns in both directions. The scoring cases share one loop, which works out the
 * expected rate from each row's own error figures instead of storing it. Refusals are matched by a
 * fragment of the message, so the wording around a bad value is part of what the tests hold fixed.
 */
#include "Velomir/Diarization/Streaming/DiarizationDER.hpp"

#include "Velomir/Diarization/Streaming/SpeakerTurnsJSON.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

using Turns = std::vector<DERSpeakerSegment>;
using Mapping = std::map<std::string, std::string>;

TEST(DiarizationDER, ScoresOnTheFrameGrid) {
    const Turns twoSpeakers = {{"A", 0, 5}, {"B", 5, 10}};
    const struct {
        const char* what;
        Turns reference, hypothesis;
        double collar;
        double confusion, falseAlarm, miss, total;
        Mapping mapping;  // checked when not empty or when the case says so
        // Switched off for the row with two halves: y1 and y2 each share 2.5 s with B, so either
        // may win the mapping.
        bool checkMapping = true;
    } rows[] = {
        {"other labels", twoSpeakers, {{"x", 0, 5}, {"y", 5, 10}}, 0, 0, 0, 0, 10, {{"x", "A"}, {"y", "B"}}},
        {"one speaker in two halves", twoSpeakers, {{"x", 0, 5}, {"y1", 5, 7.5}, {"y2", 7.5, 10}}, 0, 2.5, 0, 0, 10,
         {}, false},
        {"empty hypothesis", twoSpeakers, {}, 0, 0, 0, 10, 10, {}},
        {"empty reference", {}, {{"x", 0, 2}}, 0, 0, 2, 0, 0, {}},
        {"both empty", {}, {}, 0, 0, 0, 0, 0, {}},
        {"rounding to the nearest frame", {{"A", 0.004, 0.016}}, {}, 0, 0, 0, 0.02, 0.02, {}},
        {"two reference speakers in one frame", {{"A", 0, 1}, {"B", 0, 0.01}}, {{"x", 0, 1}}, 0, 0, 0, 0.01, 1.01,
         {{"x", "A"}}},
        {"a speaker overlapping nobody", {{"A", 0, 1}}, {{"x", 0, 1}, {"z", 2, 3}}, 0, 0, 1, 0, 1, {{"x", "A"}}},
        {"an empty turn still registers", {{"A", 0, 1}, {"B", 3, 3}}, {{"x", 0, 1}}, 0, 0, 0, 0, 1, {{"x", "A"}}},
        {"the collar forgives a late end", {{"A", 0, 10}}, {{"x", 0, 10.2}}, 0.5, 0, 0, 0, 9.5, {{"x", "A"}}},
        {"no collar, the late end counts", {{"A", 0, 10}}, {{"x", 0, 10.2}}, 0, 0, 0.2, 0, 10, {{"x", "A"}}},
    };
    // In the collar row, 0.5 is the total width, so 0.25 s is dropped on each side of 0 and 10. Of
    // the 10 s of reference, 0.25 to 9.75 remains, which is 9.5 s, and the late end at 10.2 lies
    // inside the dropped stretch up to 10.25. In the rounding row, 0.004 and 0.016 go to frames 0
    // and 2, hence two missed frames or 0.02 s.
    for (const auto& row : rows) {
        const auto result = DiarizationDER::compute(row.reference, row.hypothesis, 0.01, row.collar);
        // Multiples of 0.01 have no exact binary form, so a tolerance is needed; 1e-9 is still far
        // below one frame.
        EXPECT_NEAR(result.confusion, row.confusion, 1e-9) << row.what;
        EXPECT_NEAR(result.falseAlarm, row.falseAlarm, 1e-9) << row.what;
        EXPECT_NEAR(result.miss, row.miss, 1e-9) << row.what;
        EXPECT_NEAR(result.totalRefSpeech, row.total, 1e-9) << row.what;
        const double errors = row.confusion + row.falseAlarm + row.miss;
        // Without reference speech the rate is 0 even when there are errors: the empty reference
        // row has 2 s of false alarm and still expects 0.
        EXPECT_NEAR(result.der, row.total > 0 ? errors / row.total : 0, 1e-9) << row.what;
        if (row.checkMapping) {
            EXPECT_EQ(result.mapping, row.mapping) << row.what;
        }
    }
    // Of the two halves exactly one is mapped to B.
    const auto halves = DiarizationDER::compute(twoSpeakers, {{"x", 0, 5}, {"y1", 5, 7.5}, {"y2", 7.5, 10}}, 0.01, 0);
    // Three hypothesis labels meet two reference labels, and a one-to-one mapping can hold no more
    // than two pairs.
    EXPECT_EQ(halves.mapping.size(), 2u);
    EXPECT_EQ(halves.mapping.at("x"), "A");
    EXPECT_EQ(halves.mapping.count("y1") + halves.mapping.count("y2"), 1u);
    // Whole frames: the counts are exact multiples of the step.
    EXPECT_EQ(DiarizationDER::compute({{"A", 0, 1}}, {}, 0.25, 0).miss, 1.0);
}

TEST(DiarizationDER, CollarMask) {
    // 1100 frames of 0.01 s reach 11 s, so the boundary at 20 s is off the grid and only the one
    // at 10 s leaves a mark.
    const auto mask = DiarizationDER::collarMask({{"A", 10, 20}}, 1100, 0.01, 0.5);
    ASSERT_EQ(mask.size(), 1100u);
    // The boundary is frame 1000 and half the collar is 25 frames, so the 50 frames from 975 to
    // 1024 are unscored; frame 1025 is scored again.
    for (std::size_t t = 0; t < mask.size(); ++t) EXPECT_EQ(mask[t], t < 975 || t > 1024) << t;
    const auto open = DiarizationDER::collarMask({{"A", 10, 20}}, 1100, 0.01, 0);
    EXPECT_EQ(std::count(open.begin(), open.end(), true), 1100);
    // An empty turn has no boundaries.
    const auto empty = DiarizationDER::collarMask({{"A", 5, 5}}, 1100, 0.01, 0.5);
    EXPECT_EQ(std::count(empty.begin(), empty.end(), true), 1100);
}

TEST(DiarizationDER, RefusesWhatHasNoGrid) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Turns reference;
        double step, collar;
        const char* named;
    } rows[] = {
        {{{"A", 0, 1}}, 0, 0, "not 0.0"},
        {{{"A", 0, 1}}, -0.01, 0, "not -0.01"},
        {{{"A", 0, 1}}, nan, 0, "not nan"},
        {{{"A", 0, 1}}, 0.01, -1, "not -1.0"},
        {{{"A", 0, 1e300}}, 0.01, 0, "1e+300"},
        {{{"A", 0, 1}}, 1e-320, 0, "more than can be held"},
        {{{"A", nan, 1}}, 0.01, 0, "not finite: nan"},
    };
    // The hypothesis is empty, so each refusal comes from the reference, the step or the collar.
    // The step 1e-320 is above 0 and passes as a step, but the frame count it leads to is too
    // large.
    for (const auto& row : rows) {
        try {
            DiarizationDER::compute(row.reference, {}, row.step, row.collar);
            ADD_FAILURE() << row.named;
        } catch (const std::invalid_argument& error) {
            // Looking for the value itself makes sure the row was refused for its own reason and
            // not for another one.
            EXPECT_NE(std::string(error.what()).find(row.named), std::string::npos) << error.what();
        }
    }
    // With no turns given, only the frame count can be the cause of these two refusals.
    EXPECT_THROW(DiarizationDER::collarMask({}, -1, 0.01, 0), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::collarMask({}, std::numeric_limits<std::int64_t>::max(), 0.01, 0),
                 std::invalid_argument);
}

TEST(SpeakerTurnsJSON, ReadsWhatItWrites) {
    const Turns turns = {{"speaker 1", 0.5, 2.25}, {"B/2", 3, 4}};
    EXPECT_EQ(speakerTurnsFromJSON(speakerTurnsJSON(turns)), turns);
    // Keys may come in any order, and one the reader does not know, here "score", is ignored.
    EXPECT_EQ(speakerTurnsFromJSON(R"([{"end": 2, "start": 1, "speaker": "A", "score": 0.9}])"),
              (Turns{{"A", 1, 2}}));
    // In order: a missing end, a speaker that is a number, an object where the array belongs, an
    // element that is no object, and text that breaks off. All must surface as the same error
    // type.
    for (const char* broken : {R"([{"speaker": "A", "start": 1}])", R"([{"speaker": 1, "start": 1, "end": 2}])",
                               R"({"speaker": "A", "start": 1, "end": 2})", "[1]", "[{"})
        EXPECT_THROW(speakerTurnsFromJSON(broken), foundation::JSONReadError) << broken;
}

}  // namespace
}  // namespace velomir
