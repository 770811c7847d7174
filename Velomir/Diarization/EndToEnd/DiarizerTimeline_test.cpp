/*
 * Feeds short hand-made prediction arrays to a timeline and checks the segments, speakers, stored
 * values and snapshots that come out. Most tests use one slot, so that an array index is also a
 * frame number; with more slots the values are interleaved frame by frame. Segments are half-open
 * frame ranges, so [1, 3) covers frames 1 and 2. The last tests cover handing an open run to
 * another speaker, lock ownership and reading from other threads while chunks arrive.
 */
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"

#include "Velomir/Diarization/EndToEnd/DiarizerTimelineError.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace velomir {
namespace {

using Segments = std::vector<DiarizerSegment>;

// Expected segment. The same helper serves finalized and tentative lists with a fixed flag and
// activity, so these comparisons rest on equality disregarding both; tests that care about them
// check them separately.
DiarizerSegment seg(std::int64_t slot, std::int64_t start, std::int64_t end) {
    return {slot, start, end, true, 0.08f, 0};
}

// At the default thresholds of 0.5. The parameter sets the longest gap that is bridged; 0 keeps
// neighbouring runs apart.
DiarizerTimelineConfig oneSlot(std::int64_t minFramesOff = 0) {
    auto config = DiarizerTimelineConfig::withSpeakers(1, 0.08f);
    config.minFramesOff = minFramesOff;
    return config;
}

// Frames 1, 2 and 4 are above 0.5, giving the runs [1, 3) and [4, 5) with a one-frame gap at frame
// 3.
const std::vector<float> kTwoRuns{0.2f, 0.9f, 0.9f, 0.3f, 0.8f, 0.1f};

// Each row is one chunk given to a fresh timeline. A segment is expected as finalized once later
// frames can no longer change it, and as tentative until then.
TEST(DiarizerTimelineSegments, HysteresisPaddingMinimaAndBridging) {
    struct Case {
        const char* name;
        DiarizerTimelineConfig config;
        std::vector<float> finalized;
        Segments wantFinalized;
        Segments wantTentative;  // from the same chunk's empty look-ahead
    };
    // Lets a row name just the fields that differ from oneSlot().
    auto config = [](auto change) {
        auto c = oneSlot();
        change(c);
        return c;
    };
    // In the bridged row the segment ends at 5 and the cursor is at 6: a run starting at frame 6
    // would leave a gap of one frame and still be joined, so the segment stays tentative. In the
    // merging row the second run, [4, 6), has 2 frames where 3 are needed, so it does not extend
    // [0, 3). In the last row the open run closes at cursor 2 and the pad of 2 takes its end to 4,
    // beyond the frames seen.
    const Case cases[] = {
        {"two runs", oneSlot(), kTwoRuns, {seg(0, 1, 3), seg(0, 4, 5)}, {}},
        {"the gap bridged, not yet past the horizon", oneSlot(1), kTwoRuns, {}, {seg(0, 1, 5)}},
        {"equal to the onset does not start, equal to the offset keeps", oneSlot(), {0.5f, 0.6f, 0.5f, 0.49f},
         {seg(0, 1, 3)}, {}},
        {"an onset pad reaches before frame 0", config([](auto& c) { c.onsetPadFrames = 2; }), {0.9f, 0.1f, 0, 0, 0},
         {seg(0, -2, 1)}, {}},
        {"an offset pad", config([](auto& c) { c.offsetPadFrames = 1; }), {0, 0.9f, 0, 0, 0}, {seg(0, 1, 3)}, {}},
        {"a run shorter than minFramesOn", config([](auto& c) { c.minFramesOn = 3; }), {0.9f, 0.9f, 0, 0, 0, 0}, {}, {}},
        {"a short run merging into a pending segment keeps it",
         config([](auto& c) { c.minFramesOn = 3; c.minFramesOff = 2; }),
         {0.9f, 0.9f, 0.9f, 0, 0.9f, 0.9f, 0, 0, 0, 0, 0, 0}, {seg(0, 0, 3)}, {}},
        {"a NaN ends a run and starts none", oneSlot(), {0.9f, NAN, NAN, 0.9f, 0}, {seg(0, 0, 1), seg(0, 3, 4)}, {}},
        {"a run open at the end closes at the cursor", oneSlot(), {0, 0.9f, 0.9f}, {}, {seg(0, 1, 3)}},
        {"offset pad past the cursor", config([](auto& c) { c.offsetPadFrames = 2; }), {0, 0.9f}, {}, {seg(0, 1, 4)}},
    };
    for (const auto& c : cases) {
        DiarizerTimeline timeline(c.config);
        const auto update = timeline.addPredictions(c.finalized, {});
        EXPECT_EQ(update.finalizedSegments, c.wantFinalized) << c.name;
        EXPECT_EQ(update.tentativeSegments, c.wantTentative) << c.name;
        for (const auto& s : update.finalizedSegments) EXPECT_TRUE(s.isFinalized) << c.name;
        for (const auto& s : update.tentativeSegments) EXPECT_FALSE(s.isFinalized) << c.name;
    }
}

// Activity is the mean over the active frames, and times are frame numbers times the frame length:
// [1, 3) runs from 0.08 to 0.24 s.
TEST(DiarizerTimelineSegments, ActivitiesAndTimes) {
    DiarizerTimeline timeline(oneSlot());
    const auto update = timeline.addPredictions(kTwoRuns, {});
    ASSERT_EQ(update.finalizedSegments.size(), 2u);
    EXPECT_FLOAT_EQ(update.finalizedSegments[0].activity, 0.9f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[0].startTime(), 0.08f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[0].endTime(), 0.24f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[1].activity, 0.8f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[1].startTime(), 0.32f);
    EXPECT_FLOAT_EQ(update.finalizedSegments[1].endTime(), 0.40f);

    // The bridged gap does not count towards the mean: (0.9 + 0.9 + 0.8) / 3, without the 0.3 of
    // frame 3.
    DiarizerTimeline bridged(oneSlot(1));
    EXPECT_NEAR(bridged.addPredictions(kTwoRuns, {}).tentativeSegments.at(0).activity, 2.6f / 3, 1e-6f);

    auto logits = oneSlot();
    logits.activityType = DiarizerActivityType::logits;
    DiarizerTimeline transformed(logits);
    const auto one = transformed.addPredictions(std::vector<float>{1.0f, 0.0f, 0.0f}, {});
    ASSERT_EQ(one.finalizedSegments.size(), 1u);
    // The value 1.0 is clamped to 0.999999 before the logarithm. Exact arithmetic would give about
    // 13.816; the float nearest to 0.999999 lies slightly lower, which brings the result to about
    // 13.802.
    EXPECT_NEAR(one.finalizedSegments[0].activity, 13.802f, 1e-3f);
}

// The first chunk finalizes frames 0 and 1 and looks ahead to 2 and 3. The open run spans both
// parts, hence the tentative [1, 4).
TEST(DiarizerTimelineSegments, RunsCarryAcrossChunksAndTheLookAheadIsRecomputed) {
    DiarizerTimeline timeline(oneSlot());
    auto update = timeline.addPredictions(std::vector<float>{0, 0.9f}, std::vector<float>{0.9f, 0.9f});
    EXPECT_TRUE(update.finalizedSegments.empty());
    EXPECT_EQ(update.tentativeSegments, Segments{seg(0, 1, 4)});
    EXPECT_EQ(update.chunkResult.startFrame, 0);

    // These are frames 2 to 4, with frame 5 as look-ahead. Frame 3 was 0.9 in the earlier
    // look-ahead and is now finalized at 0.2, so the run ends at 3: the old look-ahead must leave
    // no trace.
    update = timeline.addPredictions(std::vector<float>{0.9f, 0.2f, 0}, std::vector<float>{0.7f});
    EXPECT_EQ(update.finalizedSegments, Segments{seg(0, 1, 3)});
    EXPECT_EQ(update.tentativeSegments, Segments{seg(0, 5, 6)});
    EXPECT_EQ(update.chunkResult.startFrame, 2);
    EXPECT_EQ(update.chunkResult.finalizedEndFrame(), 5);
    const auto speaker = timeline.speakers().at(0);
    EXPECT_EQ(speaker->finalizedSegments(), Segments{seg(0, 1, 3)});
    EXPECT_EQ(speaker->tentativeSegments(), Segments{seg(0, 5, 6)});
    EXPECT_EQ(speaker->name(), std::nullopt);
}

// Eight values over 4 slots make two frames, and the 0.9 at index 3 is slot 3 of frame 0. Only
// that slot gets a speaker, under a display name made from its index.
TEST(DiarizerTimelineSegments, SegmentsMakeSpeakersOnlyWhenStored) {
    auto config = DiarizerTimelineConfig::withSpeakers(4, 0.08f);
    DiarizerTimeline timeline(config);
    timeline.addPredictions(std::vector<float>{0, 0, 0, 0.9f, 0, 0, 0, 0}, {});
    const auto speakers = timeline.speakers();
    ASSERT_EQ(speakers.size(), 1u);
    EXPECT_EQ(speakers.at(3)->index(), 3);
    EXPECT_EQ(speakers.at(3)->displayName(), "Speaker 3");

    // Without storage the segment is still reported in the update, but no speaker is created to
    // hold it.
    config.storeSegments = false;
    DiarizerTimeline unstored(config);
    EXPECT_EQ(unstored.addPredictions(std::vector<float>{0, 0, 0, 0.9f, 0, 0, 0, 0}, {}).finalizedSegments,
              Segments{seg(3, 0, 1)});
    EXPECT_TRUE(unstored.speakers().empty());
}

// Both arrays must be checked before anything is applied. A snapshot taken beforehand shows that a
// rejected call leaves predictions, frame count and per-slot state as they were.
TEST(DiarizerTimeline, MisalignedPredictionsChangeNothing) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::withSpeakers(2, 0.08f));
    timeline.addPredictions(std::vector<float>{0.9f, 0, 0.9f, 0}, std::vector<float>{0.9f, 0});
    const auto before = timeline.snapshot();
    try {
        timeline.addPredictions(std::vector<float>(7, 0.9f), {});
        FAIL();
    } catch (const DiarizerTimelineError& error) {
        EXPECT_EQ(error.errorCase(), DiarizerTimelineError::Case::misalignedFinalizedPredictions);
        EXPECT_EQ(error.count(), 7u);
        EXPECT_EQ(error.numSpeakers(), 2);
        EXPECT_STREQ(error.what(), "The number of finalized predictions (7) isn't a multiple of the speaker count (2).");
    }
    // The empty finalized array is a valid zero frames, so the tentative length is what fails
    // here.
    try {
        timeline.addPredictions({}, std::vector<float>(3, 0.9f));
        FAIL();
    } catch (const DiarizerTimelineError& error) {
        EXPECT_STREQ(error.what(), "The number of tentative predictions (3) isn't a multiple of the speaker count (2).");
    }
    const auto after = timeline.snapshot();
    EXPECT_EQ(after.finalizedPredictions, before.finalizedPredictions);
    EXPECT_EQ(after.tentativePredictions, before.tentativePredictions);
    EXPECT_EQ(after.numFinalizedFrames, 2);
    EXPECT_EQ(after.scratches, before.scratches);
    // The tentative segment from the good chunk also survives: two finalized frames and one
    // look-ahead frame make [0, 3).
    EXPECT_EQ(timeline.speakers().at(0)->tentativeSegments(), Segments{seg(0, 0, 3)});
    EXPECT_THROW(DiarizerTimeline(DiarizerTimelineConfig::withSpeakers(0, 0.08f)), std::invalid_argument);
}

// Five chunks of 5 frames, each value being its frame number / 100. With 10 frames kept, frames 15
// to 24 remain and are still addressed by absolute frame number.
TEST(DiarizerTimeline, StoredPredictionsAndActivities) {
    auto config = oneSlot();
    config.maxStoredFrames = 10;
    DiarizerTimeline timeline(config);
    for (int chunk = 0; chunk < 5; ++chunk) {
        std::vector<float> values;
        for (int k = 0; k < 5; ++k) values.push_back(float(chunk * 5 + k) / 100);
        timeline.addPredictions(values, std::vector<float>{0.77f});
    }
    EXPECT_EQ(timeline.finalizedPredictions().size(), 10u);
    EXPECT_TRUE(std::isnan(timeline.finalizedActivity(0, 14)));
    EXPECT_FLOAT_EQ(timeline.finalizedActivity(0, 15), 0.15f);
    EXPECT_FLOAT_EQ(timeline.finalizedActivity(0, 24), 0.24f);
    EXPECT_TRUE(std::isnan(timeline.finalizedActivity(0, 25)));
    // The slot needs its own check: with one slot, slot 1 of frame 20 would land on the stored
    // value of frame 21, and slot -1 on that of frame 19.
    EXPECT_TRUE(std::isnan(timeline.finalizedActivity(1, 20)));
    EXPECT_TRUE(std::isnan(timeline.finalizedActivity(-1, 20)));
    EXPECT_FLOAT_EQ(timeline.tentativeActivity(0, 25), 0.77f);
    EXPECT_TRUE(std::isnan(timeline.tentativeActivity(0, 24)));
    EXPECT_TRUE(std::isnan(timeline.tentativeActivity(-1, 25)));
    // Duration counts 25 finalized frames, including those dropped from storage, and 1 look-ahead
    // frame.
    EXPECT_FLOAT_EQ(timeline.duration(), 26 * 0.08f);

    // Keeping no frames affects only later lookups: both segments are still found and the 6 frames
    // still counted.
    config.maxStoredFrames = 0;
    DiarizerTimeline unstored(config);
    EXPECT_EQ(unstored.addPredictions(kTwoRuns, {}).finalizedSegments.size(), 2u);
    EXPECT_TRUE(unstored.finalizedPredictions().empty());
    EXPECT_TRUE(std::isnan(unstored.finalizedActivity(0, 5)));
    EXPECT_EQ(unstored.numFinalizedFrames(), 6);

    // Two slots: slot 1 of frame 1 is index 1 × 2 + 1 = 3, the value 4. Out-of-range lookups on a
    // chunk give 0, where the timeline gives NaN.
    const auto chunk = DiarizerChunkResult::make(0, {1, 2, 3, 4}, 2, {5, 6}, 1);
    EXPECT_EQ(chunk.finalizedPrediction(1, 1, 2), 4);
    EXPECT_EQ(chunk.finalizedPrediction(-1, 1, 2), 0);
    EXPECT_EQ(chunk.finalizedPrediction(0, 2, 2), 0);
    EXPECT_EQ(chunk.tentativePrediction(1, 0, 2), 6);
    EXPECT_EQ(chunk.tentativePrediction(0, -1, 2), 0);
}

// finalize() turns the look-ahead frames into finalized ones, 2 + 3 = 5, and moves the tentative
// segments over unchanged. They keep isFinalized false, so the flag alone does not tell which list
// a segment is in.
TEST(DiarizerTimeline, FinalizeMovesTheLookAheadAsItIs) {
    DiarizerTimeline timeline(oneSlot());
    timeline.addPredictions(std::vector<float>{0, 0}, std::vector<float>{0.9f, 0.9f, 0.9f});
    timeline.finalize();
    const auto speaker = timeline.speakers().at(0);
    EXPECT_TRUE(speaker->tentativeSegments().empty());
    ASSERT_EQ(speaker->finalizedSegments(), Segments{seg(0, 2, 5)});
    EXPECT_FALSE(speaker->finalizedSegments()[0].isFinalized);
    EXPECT_EQ(timeline.numFinalizedFrames(), 5);
    EXPECT_EQ(timeline.numTentativeFrames(), 0);

    DiarizerTimeline replaced(oneSlot());
    // The last argument finalizes the look-ahead at once, giving 6 + 2 = 8 frames. The constructor
    // below gets false and keeps its look-ahead as the tentative [6, 7).
    replaced.replacePredictions(kTwoRuns, std::vector<float>{0.9f, 0.9f}, false, true);
    EXPECT_TRUE(replaced.tentativePredictions().empty());
    EXPECT_EQ(replaced.numFinalizedFrames(), 8);
    DiarizerTimeline made(oneSlot(), kTwoRuns, std::vector<float>{0.9f}, false);
    EXPECT_EQ(made.numFinalizedFrames(), 6);
    EXPECT_EQ(made.speakers().at(0)->tentativeSegments(), Segments{seg(0, 6, 7)});
    // Six finalized values fit 2 slots; the single tentative value does not.
    EXPECT_THROW(DiarizerTimeline(DiarizerTimelineConfig::withSpeakers(2, 0.08f), kTwoRuns, std::vector<float>{1}, true),
                 DiarizerTimelineError);
}

// Without an index a name goes to the next free slot. A full timeline or an index outside 0 to 3
// yields no speaker.
TEST(DiarizerTimeline, SpeakersTakeFreeSlotsAndKeepTheirIds) {
    DiarizerTimeline timeline;  // 4 slots
    const auto first = timeline.registerSpeaker("A");
    timeline.registerSpeaker("B");
    const auto third = timeline.registerSpeaker("C");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->index(), 2);
    timeline.registerSpeaker("D");
    EXPECT_FALSE(timeline.registerSpeaker("E"));
    EXPECT_FALSE(timeline.registerSpeaker("E", 4));
    EXPECT_FALSE(timeline.registerSpeaker("E", -1));

    // Gives slot 0 a segment, so that naming the slot again can be seen to rename the same object
    // and not replace it.
    first->appendFinalized(seg(0, 0, 2));
    const auto renamed = timeline.registerSpeaker("Ada", 0);
    EXPECT_EQ(renamed, first);
    EXPECT_EQ(renamed->name(), "Ada");
    EXPECT_EQ(renamed->finalizedSegmentCount(), 1u);

    // Keeping speakers on reset preserves their ids and names but drops their segments.
    timeline.reset(true);
    EXPECT_EQ(timeline.speakers().size(), 4u);
    EXPECT_EQ(timeline.speakers().at(0)->id(), first->id());
    EXPECT_EQ(timeline.speakers().at(0)->name(), "Ada");
    EXPECT_FALSE(timeline.hasSegments());
    timeline.resetKeepingSpeakersWhere([](const DiarizerSpeaker& speaker) { return speaker.name() == "C"; });
    EXPECT_EQ(timeline.speakers().size(), 1u);
    // Removal hands back the speaker object itself; an empty slot or one out of range yields
    // nothing.
    EXPECT_EQ(timeline.removeSpeaker(2, true), third);
    EXPECT_FALSE(timeline.removeSpeaker(2, true));
    EXPECT_FALSE(timeline.removeSpeaker(7, true));
}

// The snapshot holds one speaker, Ada in slot 0, and two finalized frames. Everything changed
// after it has to be undone by restore.
TEST(DiarizerTimeline, SnapshotsRestoreWithoutMakingSpeakers) {
    DiarizerTimeline timeline(DiarizerTimelineConfig::withSpeakers(2, 0.08f));
    timeline.registerSpeaker("Ada", 0);
    timeline.addPredictions(std::vector<float>{0.9f, 0, 0, 0}, std::vector<float>{0.9f, 0});
    const auto saved = timeline.snapshot();
    EXPECT_EQ(saved.speakers.size(), 1u);

    timeline.registerSpeaker("Bob", 1);
    timeline.speakers().at(0)->setName("Changed");
    timeline.addPredictions(std::vector<float>{0.9f, 0.9f}, {});
    timeline.restore(saved, false);
    EXPECT_EQ(timeline.speakers().size(), 1u);  // Bob is not in the snapshot
    EXPECT_EQ(timeline.speakers().at(0)->name(), "Ada");
    EXPECT_EQ(timeline.numFinalizedFrames(), 2);
    EXPECT_EQ(timeline.snapshot().scratches, saved.scratches);

    timeline.removeSpeaker(0, false);
    timeline.restore(saved, false);
    EXPECT_TRUE(timeline.speakers().empty());  // listed but missing: not recreated

    // One per-slot entry too few for 2 slots. The extra frame added next raises the count to 3, so
    // a restore that failed halfway, back at 2, would show.
    auto broken = saved;
    broken.scratches.pop_back();
    timeline.addPredictions(std::vector<float>{0, 0}, {});
    EXPECT_THROW(timeline.restore(broken, false), std::invalid_argument);
    EXPECT_EQ(timeline.numFinalizedFrames(), 3);
    EXPECT_THROW(DiarizerTimeline(broken, timeline.config()), std::invalid_argument);

    // Constructing from a snapshot does create the speakers it lists, unlike the restore above,
    // unless the config turns segment storage off.
    const DiarizerTimeline rebuilt({timeline.config(), saved});
    ASSERT_EQ(rebuilt.speakers().size(), 1u);
    EXPECT_EQ(rebuilt.speakers().at(0)->name(), "Ada");
    auto unstored = timeline.config();
    unstored.storeSegments = false;
    EXPECT_TRUE(DiarizerTimeline(saved, unstored).speakers().empty());
}

// With true as the last argument the slot's open run moves to the new speaker, while segments
// already finalized stay with the old one.
TEST(DiarizerTimeline, AnInsertedSpeakerTakesTheOpenRun) {
    DiarizerTimeline timeline(oneSlot());
    timeline.addPredictions(std::vector<float>{0.9f, 0, 0.9f, 0.9f}, {});  // [0, 1) final, a run open from 2
    const auto old = timeline.speakers().at(0);
    // Index 9 does not exist in a one-slot timeline; insertion overwrites it with the slot taken.
    auto enrolled = std::make_shared<DiarizerSpeaker>(foundation::UUID(), 9, "Ada");
    EXPECT_EQ(timeline.insertSpeaker(enrolled, 0, true), enrolled);
    EXPECT_EQ(enrolled->index(), 0);
    EXPECT_EQ(enrolled->tentativeSegments(), Segments{seg(0, 2, 4)});
    EXPECT_EQ(old->finalizedSegments(), Segments{seg(0, 0, 1)});
    EXPECT_TRUE(old->tentativeSegments().empty());
    const auto update = timeline.addPredictions(std::vector<float>{0.9f, 0}, {});
    EXPECT_EQ(update.finalizedSegments, Segments{seg(0, 2, 5)});  // the run went on for Ada
    EXPECT_EQ(enrolled->finalizedSegments(), Segments{seg(0, 2, 5)});

    DiarizerTimeline fresh(oneSlot());
    fresh.addPredictions(std::vector<float>{0.9f, 0.9f}, {});
    fresh.insertSpeaker(std::make_shared<DiarizerSpeaker>(foundation::UUID(), 0), 0, false);
    // The run starts afresh for the new speaker: the frames before it are lost.
    EXPECT_EQ(fresh.addPredictions(std::vector<float>{0.9f, 0}, {}).finalizedSegments, Segments{seg(0, 2, 3)});
}

// The caller proves that it holds the lock by passing it in, and a lock taken on another timeline
// is refused. The locks are declared after the timelines, so they are released before the
// timelines are destroyed.
TEST(DiarizerTimeline, HeldLockCallsRefuseAnotherLock) {
    DiarizerTimeline timeline(oneSlot()), other(oneSlot());
    auto held = timeline.lock();
    timeline.finalizePending(held);
    auto foreign = other.lock();
    EXPECT_THROW(timeline.finalizePending(foreign), std::logic_error);
}

// Readers of the speakers and their lists on other threads while chunks are applied (run under
// ThreadSanitizer by the sanitizer build).
TEST(DiarizerTimeline, ReadersRunBesideChunks) {
    // The writer stays on this thread, and the readers loop until the atomic flag is set. Their
    // results are discarded, since what they see depends on timing.
    DiarizerTimeline timeline(DiarizerTimelineConfig::withSpeakers(2, 0.08f));
    std::atomic<bool> done = false;
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!done) {
                for (const auto& [slot, speaker] : timeline.speakers()) {
                    (void)speaker->finalizedSegments();
                    (void)speaker->tentativeSegments();
                    (void)speaker->displayName();
                }
                (void)timeline.hasSegments();
                (void)timeline.finalizedActivity(0, timeline.numFinalizedFrames() - 1);
            }
        });
    for (int chunk = 0; chunk < 300; ++chunk) {
        // The slots take turns: slot 0 speaks in two chunks out of three, and slot 1, given 1 -
        // on, in the third.
        const float on = chunk % 3 ? 0.9f : 0.1f;
        timeline.addPredictions(std::vector<float>{on, 1 - on, on, 1 - on}, std::vector<float>{on, on});
        // Renames a slot while the readers may be asking for its display name.
        if (chunk == 150) timeline.registerSpeaker("Ada", 1);
    }
    // Set after the last write and followed by the joins, so the checks below run with no other
    // thread active.
    done = true;
    for (auto& reader : readers) reader.join();
    EXPECT_EQ(timeline.speakers().at(1)->name(), "Ada");
    // Slot 0 starts 100 runs in 300 chunks. The last is still open at the end, so 99 are
    // finalized, well above the bound.
    EXPECT_GT(timeline.speakers().at(0)->finalizedSegmentCount(), 50u);
}

}  // namespace
}  // namespace velomir
