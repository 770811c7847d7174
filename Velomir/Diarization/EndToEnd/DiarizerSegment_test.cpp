/*
 * Exercises segments, the seconds-to-frames configuration and the speaker that stores segments.
 * Expected segments are mostly compared with ==, which sees slot and frames alone, so activity,
 * isFinalized and ids are checked separately where they matter.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerSpeaker.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineConfig.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace velomir {
namespace {

// A frame lasts 0.08 s here, so 25 frames make 2 s. Arguments are frame indexes, with the end
// exclusive.
DiarizerSegment segment(std::int64_t slot, std::int64_t start, std::int64_t end, float activity = 1,
                        bool finalized = true) {
    return {slot, start, end, finalized, 0.08f, activity};
}

TEST(DiarizerSegment, EqualsAndOrdersByFramesThenSlot) {
    // Same slot and frames but another activity and finalized state: still equal.
    auto a = segment(0, 5, 7, 0.3f), b = segment(0, 5, 7, 0.9f, false);
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a, b);
    EXPECT_NE(a, segment(1, 5, 7));
    std::vector<DiarizerSegment> segments{segment(1, 5, 9), segment(0, 5, 7), segment(0, 2, 3)};
    std::sort(segments.begin(), segments.end());
    EXPECT_EQ(segments, (std::vector<DiarizerSegment>{segment(0, 2, 3), segment(0, 5, 7), segment(1, 5, 9)}));
    EXPECT_LT(segment(0, 5, 7), segment(1, 5, 7));
}

TEST(DiarizerSegment, MergesOverlapsAndMeasures) {
    auto merged = segment(0, 2, 6, 1.0f);
    // The other segment has another slot and is tentative, which shows that the receiver keeps its
    // own slot and state. Its four frames at 0.5 weigh as much as the receiver's four at 1.0.
    merged.merge(segment(1, 0, 4, 0.5f, false));
    EXPECT_EQ(merged, segment(0, 0, 6));
    EXPECT_FLOAT_EQ(merged.activity, 0.75f);
    EXPECT_TRUE(merged.isFinalized);
    // Two empty segments have a total length of 0; the activity becomes 0 instead of the NaN of 0
    // / 0.
    auto empty = segment(0, 3, 3, 0.7f);
    empty.merge(segment(0, 3, 3, 0.2f));
    EXPECT_EQ(empty.activity, 0.0f);

    EXPECT_TRUE(segment(0, 0, 4).overlaps(segment(0, 4, 8)));
    // A gap of one frame, from 4 to 5, is enough to end the overlap.
    EXPECT_FALSE(segment(0, 0, 4).overlaps(segment(0, 5, 8)));
    auto extended = segment(0, 4, 8);
    // Frame 6 lies before the end at 8, so the end stays. The start may go below 0.
    extended.extendEnd(6);
    extended.extendStart(-2);
    EXPECT_EQ(extended, segment(0, -2, 8));

    const auto timed = segment(2, 1, 3);
    EXPECT_FLOAT_EQ(timed.startTime(), 0.08f);
    EXPECT_FLOAT_EQ(timed.endTime(), 0.24f);
    EXPECT_FLOAT_EQ(timed.duration(), 0.16f);
    EXPECT_EQ(timed.speakerLabel(), "Speaker 2");
}

TEST(DiarizerSegment, SecondsRoundToFramesHalvesAwayFromZero) {
    EXPECT_EQ(DiarizerSegment::fromTimes(0, true, 0.2f, 0.6f, 0.08f, 1), segment(0, 3, 8));  // 2.5 -> 3, 7.5 -> 8
    // -0.2 s is -2.5 frames and goes to -3, away from zero and not up to -2.
    EXPECT_EQ(DiarizerSegment::fromTimes(0, true, -0.2f, 0.0f, 0.08f, 1), segment(0, -3, 0));
    EXPECT_THROW(DiarizerSegment::fromTimes(0, true, 0.1f, 0.2f, 0.0f, 1), std::invalid_argument);
    EXPECT_THROW(timelineFrames(std::numeric_limits<float>::quiet_NaN(), 0.08f), std::invalid_argument);
    // The quotient 1e40 is beyond single precision and becomes infinite, which is refused like the
    // division by 0 above.
    EXPECT_THROW(timelineFrames(1e30f, 1e-10f), std::invalid_argument);

    // With no frame duration given, the expected counts follow from 0.08 s a frame: 0.2 s is 2.5
    // and becomes 3, and 0.25 s is 3.125 and becomes 3.
    auto config = DiarizerTimelineConfig::seconds(std::nullopt, std::nullopt, 0.5f, 0.4f, 0.2f, 0.12f, 0.25f, 0.04f,
                                                  DiarizerActivityType::logits, 10, false);
    EXPECT_EQ(config.numSpeakers, 1);
    EXPECT_EQ(config.onsetPadFrames, 3);
    EXPECT_EQ(config.offsetPadFrames, 2);  // 1.5 -> 2
    EXPECT_EQ(config.minFramesOn, 3);
    EXPECT_EQ(config.minFramesOff, 1);  // 0.5 -> 1
    // Reading back gives the rounded length, 3 * 0.08 = 0.24 s, not the 0.2 s passed in.
    EXPECT_FLOAT_EQ(config.onsetPadSeconds(), 0.24f);
    config.setMinDurationOff(0.4f);
    EXPECT_EQ(config.minFramesOff, 5);
    // The setter divides by the frame duration held at the time of the call, so 0 makes it throw.
    config.frameDurationSeconds = 0;
    EXPECT_THROW(config.setOnsetPadSeconds(0.1f), std::invalid_argument);
    EXPECT_EQ(DiarizerTimelineConfig::withSpeakers(2, 0.04f),
              DiarizerTimelineConfig::frames(2, 0.04f, 0.5f, 0.5f, 0, 0, 0, 0, DiarizerActivityType::sigmoids,
                                             std::nullopt, true));
}

TEST(DiarizerSpeaker, NamesCountsAndDurations) {
    DiarizerSpeaker speaker(foundation::UUID(), 2);
    EXPECT_EQ(speaker.displayName(), "Speaker 2");
    speaker.setName("Ada");
    EXPECT_EQ(speaker.displayName(), "Ada");
    EXPECT_FALSE(speaker.hasSegments());
    speaker.append(segment(2, 0, 25));
    speaker.append(segment(2, 30, 31, 1, false));
    // 25 finalized frames make 2.0 s; the one tentative frame adds 0.08 s to the overall duration.
    EXPECT_FLOAT_EQ(speaker.finalizedSpeechDuration(), 2.0f);
    EXPECT_FLOAT_EQ(speaker.speechDuration(), 2.08f);
    EXPECT_EQ(speaker.speechFrameCount(), 26);
    EXPECT_EQ(speaker.tentativeSegmentCount(), 1u);
    EXPECT_EQ(speaker.segmentCount(), 2u);
}

TEST(DiarizerSpeaker, LastSegmentsPreferTheTentativeList) {
    DiarizerSpeaker speaker(foundation::UUID(), 0);
    speaker.appendFinalized(segment(0, 10, 20));
    speaker.appendTentative(segment(0, 2, 4, 1, false));
    EXPECT_EQ(*speaker.lastSegment(), segment(0, 2, 4));  // though the finalized one ends later

    // A refusal ends the call: the finalized list is not tried instead.
    EXPECT_FALSE(speaker.popLastSegment([](const DiarizerSegment&) { return false; }));
    EXPECT_EQ(speaker.segmentCount(), 2u);
    // An exception from the predicate reaches the caller with both lists as they were.
    EXPECT_THROW(speaker.popLastSegment([](const DiarizerSegment&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
    EXPECT_EQ(speaker.segmentCount(), 2u);
    EXPECT_EQ(*speaker.popLastSegment([](const DiarizerSegment& s) { return s.startFrame >= 2; }), segment(0, 2, 4));
    // The tentative list is empty by now, so the finalized one is next.
    EXPECT_EQ(*speaker.popLastSegment(), segment(0, 10, 20));
    EXPECT_FALSE(speaker.popLastSegment());
}

TEST(DiarizerSpeaker, SnapshotsCarryEverythingButTheId) {
    DiarizerSpeaker speaker(foundation::UUID(), 1, "Grace");
    speaker.append(segment(1, 0, 3));
    speaker.append(segment(1, 5, 6, 1, false));
    const DiarizerSpeaker copy(speaker.snapshot());
    EXPECT_NE(copy.id(), speaker.id());
    EXPECT_EQ(copy.name(), "Grace");
    EXPECT_EQ(copy.index(), 1);
    EXPECT_EQ(copy.finalizedSegments(), speaker.finalizedSegments());
    EXPECT_EQ(copy.tentativeSegments(), speaker.tentativeSegments());

    DiarizerSpeaker other(foundation::UUID(), 3, "Linus");
    // Keeping the name covers the name alone: the index changes from 3 to 1 along with the
    // segments.
    other.apply(speaker.snapshot(), true);
    EXPECT_EQ(other.name(), "Linus");
    EXPECT_EQ(other.index(), 1);
    other.finalizeTentativeSegments();
    EXPECT_EQ(other.finalizedSegments(), (std::vector<DiarizerSegment>{segment(1, 0, 3), segment(1, 5, 6)}));
    // The segment changed lists but kept its own flag.
    EXPECT_FALSE(other.finalizedSegments().back().isFinalized);
    // The callback edits the list in place, and the result is stored when it returns.
    other.modifyFinalizedSegments([](auto& list) { list.erase(list.begin()); });
    EXPECT_EQ(other.finalizedSegmentCount(), 1u);
}

}  // namespace
}  // namespace velomir
