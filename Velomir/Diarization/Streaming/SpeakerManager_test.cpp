/*
 * Exercises SpeakerManager through its public calls and checks both the stored state and the text
 * it logs. The tests build a Fixture whose manager runs on a hand-driven clock, so time-dependent
 * results can be compared exactly. Speakers are 256-element axis vectors, which puts two different
 * axes at cosine distance 1 and lets voiceAt pick a distance to axis 0. Several tests start a
 * LogCapture after the setup calls, because they compare the full list of messages. Ids matter
 * throughout: numeric ones move the counter for the next speaker, other text leaves it alone.
 */
#include "Velomir/Diarization/Streaming/SpeakerManager.hpp"

#include "Velomir/Diarization/VectorNormalization.hpp"
#include "Velomir/Diarization/Streaming/SpeakerUtilities.hpp"
#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <cmath>
#include <gtest/gtest.h>

namespace velomir {
namespace {

using LogLines = std::vector<std::string>;

std::vector<float> voice(std::size_t axis, std::size_t size = 256) {
    std::vector<float> v(size, 0.0f);
    v[axis] = 1;
    return v;
}

// A unit vector at cosine distance `distance` from voice(0), in the plane of axes 0 and 1.
std::vector<float> voiceAt(float distance) {
    // The first element is the dot product with voice(0), and the second restores unit length. For
    // distance 0.1 that gives 0.9 and sqrt(0.19), about 0.436. The distance must lie in 0 to 2, or
    // the root is taken of a negative number.
    auto v = voice(0);
    v[0] = 1 - distance;
    v[1] = std::sqrt(1 - v[0] * v[0]);
    return v;
}

// The clock is declared before the manager because members are built in declaration order and the
// manager's initializer uses it. Speakers from known last 5 seconds, and they share the clock that
// the manager runs on.
struct Fixture {
    foundation::ManualClock clock;
    SpeakerManager manager{0.65f, 0.45f, 1.0f, 2.0f, clock};
    Speaker known(std::string id, std::size_t axis, bool permanent = false) const {
        return Speaker(std::move(id), std::nullopt, voice(axis), 5, std::nullopt, std::nullopt, permanent, clock);
    }
};

TEST(SpeakerManager, AssignsOrFoundsSpeakers) {
    Fixture f;
    testing::LogCapture log("SpeakerManager");
    const auto first = f.manager.assignSpeaker(voice(0), 1.0f);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id(), "1");
    EXPECT_EQ(first->name, "Speaker 1");
    EXPECT_EQ(first->rawEmbeddings.size(), 1u);
    EXPECT_EQ(log.messages(), LogLines{"Created new speaker 1 (distance to closest: inf)"});

    // One element short of 256: the call must return nothing and log, even though 5 seconds would
    // be long enough to found a speaker.
    EXPECT_FALSE(f.manager.assignSpeaker(voice(0, 255), 5));
    EXPECT_EQ(log.messages().back(), "Invalid embedding size: 255");
    EXPECT_FALSE(f.manager.assignSpeaker(voice(2), 0.5f));  // too short to found anyone
    EXPECT_EQ(log.messages().back(), "Audio segment too short (0.5s) to create new speaker");
    // The two refused calls must not use up an id, so the next founded speaker is still 2.
    EXPECT_EQ(f.manager.nextSpeakerId(), 2);

    // The same short segment near speaker 1 still joins it.
    EXPECT_EQ(f.manager.assignSpeaker(voiceAt(0.1f), 0.5f)->id(), "1");
    // Founding counted as the first update and the 0.5 s segment that joined as the second.
    EXPECT_EQ(f.manager.getSpeaker("1")->updateCount, 2);
    // Axis 3 is at distance 1 from speaker 1, beyond the 0.65 limit, and 2 seconds are enough to
    // found a speaker.
    EXPECT_EQ(f.manager.assignSpeaker(voice(3), 2)->id(), "2");
    EXPECT_EQ(f.manager.highestSpeakerId(), 2);
}

TEST(SpeakerManager, ThresholdIsExclusiveForJoiningInclusiveForFinding) {
    Fixture f;
    f.manager.upsertSpeaker(f.known("a", 0));
    // The probe has unit length (0.36 + 0.64 = 1) and its dot product with voice(0) is 0.6, so the
    // distance is about 0.4.
    auto probe = voice(0);
    probe[0] = 0.6f;
    probe[1] = 0.8f;
    const float distance = SpeakerUtilities::cosineDistance(probe, voice(0));
    // The test passes the computed distance back as the threshold, so it needs exact equality.
    // This guard stops the test if normalizing the probe shifts the result by even a rounding
    // step, since the boundary would then no longer be hit.
    ASSERT_EQ(SpeakerUtilities::cosineDistance(l2Normalized(probe), voice(0)), distance);
    EXPECT_EQ(f.manager.findSpeaker(probe, distance), "a");
    // At exactly the threshold findSpeaker accepts "a" but assignSpeaker does not. The founded
    // speaker gets id 1 because "a" is not a number and left the counter at its start.
    EXPECT_EQ(f.manager.assignSpeaker(probe, 2, distance)->id(), "1");  // a new speaker, not a
    // The query is 0.05 from "a" and about 0.18 from speaker 1 (1 - 0.95 * 0.6 - 0.312 * 0.8).
    // Both are under 0.6, and the nearer one must come first.
    const auto matches = f.manager.findMatchingSpeakers(voiceAt(0.05f), 0.6f);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].id, "a");
    EXPECT_EQ(matches[1].id, "1");
}

TEST(SpeakerManager, RefiningAKnownSpeaker) {
    Fixture f;
    f.manager.upsertSpeaker(f.known("a", 0));
    f.clock.advance(5);
    // The reported distance 0.5 is over the 0.45 update limit, so the voice vector and updateCount
    // stay put. The time still counts: duration becomes 5 + 2 = 7 and updatedAt moves to the
    // advanced clock.
    f.manager.updateExistingSpeaker("a", voice(1), 2, 0.5f);  // at or above the update threshold
    auto a = *f.manager.getSpeaker("a");
    EXPECT_EQ(a.currentEmbedding, voice(0));
    EXPECT_FLOAT_EQ(a.duration, 7);
    EXPECT_EQ(a.updatedAt, f.clock.now());
    EXPECT_EQ(a.updateCount, 1);
    // Distance 0.1 would permit refining, but a zero vector is refused as a whole. Its 2 seconds
    // are not added either, so duration stays 7 and not 9.
    f.manager.updateExistingSpeaker("a", std::vector<float>(256, 0.0f), 2, 0.1f);
    EXPECT_FLOAT_EQ(f.manager.getSpeaker("a")->duration, 7);
    testing::LogCapture log("SpeakerManager");
    f.manager.updateExistingSpeaker("zz", voice(1), 2, 0.1f);
    EXPECT_EQ(log.messages(), LogLines{"Speaker zz not found in database"});
}

TEST(SpeakerManager, UpsertsAndCounters) {
    Fixture f;
    // A numeric id given by the caller pushes the counter past itself, so a later automatic id
    // cannot collide with it.
    f.manager.upsertSpeaker("42", std::nullopt, voice(0), 1, {}, 3, std::nullopt, std::nullopt, false);
    EXPECT_EQ(f.manager.nextSpeakerId(), 43);
    EXPECT_EQ(f.manager.highestSpeakerId(), 42);
    // Without a name this overload falls back to the bare id, unlike assignSpeaker, which names
    // its first speaker "Speaker 1". The non-numeric id leaves the next id at 43.
    f.manager.upsertSpeaker("abc", std::nullopt, voice(1), 1, {}, 1, std::nullopt, std::nullopt, true);
    EXPECT_EQ(f.manager.getSpeaker("abc")->name, "abc");
    EXPECT_EQ(f.manager.nextSpeakerId(), 43);
    // Upserting over an existing id replaces the name, vector and count, but passing false does
    // not take permanence away. The vector is neither normalized nor checked against the
    // 256-element size that assignSpeaker demands.
    f.manager.upsertSpeaker("abc", "Abe", std::vector<float>{2, 0}, 9, {}, 7, std::nullopt, std::nullopt, false);
    const auto abc = *f.manager.getSpeaker("abc");
    EXPECT_TRUE(abc.isPermanent);
    EXPECT_EQ(abc.currentEmbedding, (std::vector<float>{2, 0}));  // as given
    EXPECT_EQ(abc.name, "Abe");
    EXPECT_EQ(abc.updateCount, 7);
    // The top of the range saturates instead of overflowing.
    f.manager.upsertSpeaker("9223372036854775807", std::nullopt, voice(2), 1, {}, 1, std::nullopt, std::nullopt, false);
    EXPECT_EQ(f.manager.nextSpeakerId(), std::numeric_limits<std::int64_t>::max());

    Fixture g;
    for (const char* id : {"10", "2", "1"}) g.manager.upsertSpeaker(g.known(id, 0));
    // Ids sort as text, not as numbers, so "10" comes before "2".
    EXPECT_EQ(g.manager.speakerIds(), (std::vector<std::string>{"1", "10", "2"}));
    // An exception thrown by the caller's filter must come out of speakerIds unchanged.
    EXPECT_THROW(g.manager.speakerIds([](const Speaker&) -> bool { throw std::runtime_error("no"); }),
                 std::runtime_error);
}

TEST(SpeakerManager, LoadingKnownSpeakers) {
    // Each row loads a speaker "9" over one already present. The present one is permanent and has
    // no history, the loaded one has one raw embedding, so name and history size together show
    // which of them survived. With preserve set, the rows for merge, overwrite and reset all keep
    // the present speaker.
    const struct {
        SpeakerInitializationMode mode;
        bool preserve;
        const char* expectedName;
        std::size_t expectedHistory;
        const char* warning;
    } rows[] = {
        {SpeakerInitializationMode::skip, false, "Present", 0, "Speaker 9 is already initialized. Skipping new speaker."},
        {SpeakerInitializationMode::merge, false, "Loaded", 1, "Speaker 9 is already initialized. Merging with old speaker."},
        {SpeakerInitializationMode::merge, true, "Present", 0,
         "Failed to merge Speaker 9 into Speaker 9 because the existing speaker is permanent. Skipping"},
        {SpeakerInitializationMode::overwrite, false, "Loaded", 1, "Speaker 9 is already initialized. Overwriting old speaker."},
        {SpeakerInitializationMode::overwrite, true, "Present", 0, "Failed to overwrite Speaker 9 because it is permanent. Skipping"},
        {SpeakerInitializationMode::reset, true, "Present", 0, "Failed to overwrite Speaker 9 because it is permanent. Skipping"},
    };
    for (const auto& row : rows) {
        Fixture f;
        auto present = f.known("9", 0, true);
        present.name = "Present";
        f.manager.upsertSpeaker(present);
        auto loaded = f.known("9", 1);
        loaded.name = "Loaded";
        loaded.addRawEmbedding(RawEmbedding(foundation::UUID(), voice(1), f.clock.now()), f.clock);
        testing::LogCapture log("SpeakerManager");
        // "3" and "x" do not clash with anything stored. The highest numeric id is 9 in every
        // mode, hence the next id of 10.
        f.manager.initializeKnownSpeakers({loaded, f.known("3", 2), f.known("x", 3)}, row.mode, row.preserve);
        EXPECT_EQ(f.manager.getSpeaker("9")->name, row.expectedName);
        EXPECT_EQ(f.manager.getSpeaker("9")->rawEmbeddings.size(), row.expectedHistory);
        EXPECT_EQ(f.manager.nextSpeakerId(), 10);
        const auto lines = log.messages();
        // The warning may sit anywhere in the log, but the summary must be the last line. That
        // summary counts the 3 speakers passed in, also when "9" was skipped.
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.warning), lines.end()) << row.warning;
        EXPECT_EQ(lines.back(), "Initialized with 3 known speakers, next ID will be: 10");
    }
    Fixture empty;
    // Loading an empty list leaves the counters at their start: next id 1, highest id 0.
    empty.manager.initializeKnownSpeakers({}, SpeakerInitializationMode::skip, true);
    EXPECT_EQ(empty.manager.nextSpeakerId(), 1);
    EXPECT_EQ(empty.manager.highestSpeakerId(), 0);
}

TEST(SpeakerManager, ResetKeepsPermanentSpeakers) {
    Fixture f;
    f.manager.upsertSpeaker(f.known("5", 0, true));
    f.manager.upsertSpeaker(f.known("x", 1, true));
    f.manager.upsertSpeaker(f.known("8", 2));
    // The counter is worked out again from the survivors: with "8" gone, "5" is the highest number
    // left, so the next id is 6 and not 9. A reset that spares nobody takes it back to 1.
    f.manager.reset(true);
    EXPECT_EQ(f.manager.speakerIds(), (std::vector<std::string>{"5", "x"}));
    EXPECT_EQ(f.manager.nextSpeakerId(), 6);
    f.manager.reset(false);
    EXPECT_EQ(f.manager.speakerCount(), 0u);
    EXPECT_EQ(f.manager.nextSpeakerId(), 1);
}

TEST(SpeakerDatabaseMaintenance, PermanenceAndRemoval) {
    Fixture f;
    f.manager.upsertSpeaker(f.known("a", 0));
    f.manager.upsertSpeaker(f.known("b", 1));
    testing::LogCapture log("SpeakerManager");
    // An unknown id is reported in the log and changes nothing.
    f.manager.makeSpeakerPermanent("zz");
    f.manager.makeSpeakerPermanent("a");
    f.manager.removeSpeaker("a", true);
    EXPECT_TRUE(f.manager.hasSpeaker("a"));
    // The predicate matches both speakers, yet "a" is permanent and stays without a log line of
    // its own. Passing false to removeSpeaker then takes it out.
    f.manager.removeSpeakers([](const Speaker&) { return true; });
    EXPECT_EQ(f.manager.speakerIds(), LogLines{"a"});
    f.manager.removeSpeaker("a", false);
    EXPECT_EQ(log.messages(), (LogLines{"Failed to mark speaker zz as permanent (speaker not found).",
                                     "Marking speaker a as permanent.", "Failed to remove speaker: a (Speaker is permanent)",
                                     "Removing speaker b based on predicate", "Removing speaker: a"}));

    // Inactivity: a speaker last changed exactly at the cutoff stays.
    Fixture g;
    g.manager.upsertSpeaker(g.known("old", 0));
    g.clock.advance(10);
    g.manager.upsertSpeaker(g.known("now", 1));
    // Zero seconds of allowed inactivity puts the cutoff at the current time. "old" was last
    // changed 10 seconds earlier and goes, while "now" sits exactly on the cutoff.
    g.manager.removeInactiveSpeakers(0, false);
    EXPECT_EQ(g.manager.speakerIds(), LogLines{"now"});
    g.manager.removeSpeakersInactive(g.clock.now(), false);
    EXPECT_EQ(g.manager.speakerIds(), LogLines{"now"});
}

TEST(SpeakerDatabaseMaintenance, MergesAndMergeProposals) {
    Fixture f;
    auto a = f.known("A", 0, true);
    f.manager.upsertSpeaker(a);
    f.manager.upsertSpeaker("B", std::nullopt, voiceAt(0.1f), 2, {}, 1, std::nullopt, std::nullopt, false);
    // The voices are 0.1 apart, so a limit of 0.3 finds them and 0.05 does not. "A" is permanent,
    // so "B" is listed as the one to be merged away.
    EXPECT_EQ(f.manager.findMergeablePairs(0.3f, true), (std::vector<MergeCandidate>{{"B", "A"}}));
    EXPECT_TRUE(f.manager.findMergeablePairs(0.05f, true).empty());

    f.manager.mergeSpeaker("A", "B", std::nullopt, true);  // a permanent source stays
    // Merging a speaker into itself or into an unknown id must leave the database alone; otherwise
    // the source could be lost with nothing to receive it.
    f.manager.mergeSpeaker("A", "A", std::nullopt, false);
    f.manager.mergeSpeaker("B", "missing", std::nullopt, false);
    EXPECT_EQ(f.manager.speakerCount(), 2u);
    // The receiving speaker takes the given name and the summed duration, 5 + 2 = 7.
    f.manager.mergeSpeaker("B", "A", "Both", true);
    EXPECT_EQ(f.manager.speakerIds(), LogLines{"A"});
    EXPECT_EQ(f.manager.getSpeaker("A")->name, "Both");
    EXPECT_FLOAT_EQ(f.manager.getSpeaker("A")->duration, 7);

    // Both voices are identical, so distance cannot be what rules the pair out. With permanent
    // speakers excluded neither may be merged away, and the skip is logged once.
    Fixture g;
    g.manager.upsertSpeaker(g.known("P", 0, true));
    g.manager.upsertSpeaker(g.known("Q", 0, true));
    testing::LogCapture log("SpeakerManager");
    EXPECT_TRUE(g.manager.findMergeablePairs(std::nullopt, true).empty());
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_TRUE(log.messages()[0].starts_with("findMergeablePairs: Skipping "));
    const auto pairs = g.manager.findMergeablePairs(std::nullopt, false);
    ASSERT_EQ(pairs.size(), 1u);
    // The filtered listing supplies the order to compare with, so the test does not assume whether
    // "P" or "Q" comes first. The second of the two is expected as the destination.
    const auto listed = g.manager.speakerIds([](const Speaker&) { return true; });
    EXPECT_EQ(pairs[0].destination, listed[1]);
}

TEST(SpeakerDatabaseMaintenance, ReassigningOneSegment) {
    Fixture f;
    auto a = f.known("a", 0), b = f.known("b", 1);
    // The three entries lie at distances 0, 0.1 and 0.2 from axis 0, and the middle one is moved
    // later.
    for (int i = 0; i < 3; ++i) a.addRawEmbedding(RawEmbedding(foundation::UUID(), voiceAt(0.1f * i), {}), f.clock);
    b.addRawEmbedding(RawEmbedding(foundation::UUID(), voice(1), {}), f.clock);
    f.manager.upsertSpeaker(a);
    f.manager.upsertSpeaker(b);
    const auto before = *f.manager.getSpeaker("a"), beforeB = *f.manager.getSpeaker("b");
    const auto segment = before.rawEmbeddings[1].segmentId;
    // Three refusals: source and destination are the same, the source does not hold the segment,
    // and the destination does not exist. None may alter the histories, or the sizes checked below
    // would be off.
    EXPECT_FALSE(f.manager.reassignSegment(segment, "a", "a"));
    EXPECT_FALSE(f.manager.reassignSegment(segment, "b", "a"));
    EXPECT_FALSE(f.manager.reassignSegment(segment, "a", "zz"));
    ASSERT_TRUE(f.manager.reassignSegment(segment, "a", "b"));
    const auto afterA = *f.manager.getSpeaker("a"), afterB = *f.manager.getSpeaker("b");
    EXPECT_EQ(afterA.rawEmbeddings.size(), 2u);
    ASSERT_EQ(afterB.rawEmbeddings.size(), 2u);
    EXPECT_EQ(afterB.rawEmbeddings.back().segmentId, segment);
    // The move touches the histories alone: both main vectors must equal the copies taken before
    // it, although the entries behind them have changed.
    EXPECT_EQ(afterA.currentEmbedding, before.currentEmbedding);
    EXPECT_EQ(afterB.currentEmbedding, beforeB.currentEmbedding);
}

TEST(SpeakerDatabaseMaintenance, Statistics) {
    Fixture f;
    const auto empty = f.manager.globalStatistics();
    EXPECT_EQ(empty.speakerCount, 0);
    auto a = f.known("a", 0), b = f.known("b", 1);
    a.updateCount = 30;
    b.updateCount = 10;
    b.addRawEmbedding(RawEmbedding(foundation::UUID(), voice(1), {}), f.clock);
    f.manager.upsertSpeaker(a);
    f.manager.upsertSpeaker(b);
    testing::LogCapture log("SpeakerManager");
    const auto stats = f.manager.globalStatistics();
    // Durations add up to 5 + 5 = 10, and one of the two speakers has raw embeddings. For update
    // counts 30 and 10 the logged average is 2.00 while the returned averageConfidence is 1, so
    // the two figures need separate checks.
    EXPECT_EQ(log.messages(), LogLines{"Global stats - Speakers: 2, Duration: 10.0s, Avg confidence: 2.00, With history: 1"});
    EXPECT_EQ(stats.speakerCount, 2);
    EXPECT_FLOAT_EQ(stats.totalDuration, 10);
    EXPECT_EQ(stats.averageConfidence, 1);
    EXPECT_EQ(stats.speakersWithHistory, 1);
}

}  // namespace
}  // namespace velomir
