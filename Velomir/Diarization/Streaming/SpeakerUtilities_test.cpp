/*
 * Checks the speaker helpers with vectors small enough to work out by hand, mostly rows of inputs
 * set against the expected value. The boundary cases matter most: distances and durations exactly
 * on a limit, empty or zero vectors, mismatched lengths and full histories. Log lines are compared
 * as complete lists, so an extra message fails a test just as a missing one does. Time-dependent
 * results rest on a manual clock or on dates that the history helper sets.
 */
#include "Velomir/Diarization/Streaming/SpeakerUtilities.hpp"

#include "Velomir/Foundation/testdata/LogCapture.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace velomir {
namespace {

using LogLines = std::vector<std::string>;
const float infinity = std::numeric_limits<float>::infinity();

// A length other than 1 gives a vector that code under test must scale, which shows whether it was
// normalized.
std::vector<float> basis(std::size_t size, std::size_t axis, float length = 1) {
    std::vector<float> v(size, 0.0f);
    v[axis] = length;
    return v;
}

TEST(SpeakerUtilities, CosineDistanceAndItsLogLines) {
    const std::vector<float> a = {0.6f, 0.8f}, negation = {-0.6f, -0.8f}, orthogonal = {0.8f, -0.6f};
    // Squared norms 1.0005 and 0.9995 count as unit length: the plain dot product.
    const std::vector<float> nearlyUnitA = {std::sqrt(1.0005f), 0}, nearlyUnitB = {std::sqrt(0.9995f), 0};
    // The last three rows must yield infinity and one log line each, and the others must stay
    // silent. The first vector has unit length (0.36 + 0.64), so its rows take the path without
    // roots.
    const struct {
        std::vector<float> a, b;
        float expected;
        LogLines log;
    } rows[] = {
        {a, a, 0, {}},
        {a, negation, 2, {}},
        {a, orthogonal, 1, {}},
        {{2, 0}, {2, 0}, 0, {}},  // squared norm 4: divided by the norms
        {{2, 0}, {0, 2}, 1, {}},
        {nearlyUnitA, nearlyUnitB, 1 - std::sqrt(1.0005f) * std::sqrt(0.9995f), {}},
        {basis(256, 0), basis(255, 0), infinity, {"Invalid embeddings: a.count=256, b.count=255"}},
        {{}, {}, infinity, {"Invalid embeddings: a.count=0, b.count=0"}},
        {std::vector<float>(4, 0.0f), basis(4, 1), infinity, {"Zero magnitude embedding detected"}},
    };
    for (const auto& row : rows) {
        // A fresh capture per row keeps one row's messages out of the next comparison.
        testing::LogCapture log("SpeakerUtilities");
        EXPECT_FLOAT_EQ(SpeakerUtilities::cosineDistance(row.a, row.b), row.expected);
        EXPECT_EQ(log.messages(), row.log);
    }
    // Infinity divided by an infinite norm is NaN. It must come back as NaN and not be clamped to
    // a distance of 0, which would read as a perfect match.
    EXPECT_TRUE(std::isnan(SpeakerUtilities::cosineDistance(std::vector<float>{infinity, 0}, a)));
}

TEST(SpeakerUtilities, AssignmentBands) {
    // The expectations follow from the default limits 0.65, 0.45, 4 and 1. The row at 0.65 shows
    // that the assignment limit is exclusive, and the row at 0.45 with 4 seconds that the limits
    // for refining are inclusive. One second at 0.3 is enough to join but not to refine.
    const struct {
        float distance, duration;
        bool assign, update;
        const char* reason;
    } rows[] = {
        {0.1f, 5, true, true, "Very high confidence match"},
        {0.1f, 0.5f, true, false, "Very high confidence match"},
        {0.4f, 5, true, true, "Sufficient confidence and duration"},
        {0.5f, 5, true, false, "Sufficient confidence and duration"},
        {0.5f, 0.5f, false, false, "Duration too short"},
        {0.7f, 5, false, false, "Distance too far"},
        {0.2f, 0.5f, false, false, "Duration too short"},  // 0.2 is already the second band
        {0.65f, 5, false, false, "Distance too far"},
        {0.45f, 4, true, true, "Sufficient confidence and duration"},
        {0.3f, 1, true, false, "Sufficient confidence and duration"},
    };
    for (const auto& row : rows) {
        const auto decision = SpeakerUtilities::makeAssignmentDecision(row.distance, row.duration);
        EXPECT_EQ(decision.shouldAssign, row.assign) << row.distance << " " << row.duration;
        EXPECT_EQ(decision.shouldUpdate, row.update) << row.distance << " " << row.duration;
        EXPECT_EQ(decision.reason, row.reason);
        EXPECT_FLOAT_EQ(decision.confidence, 1 - row.distance);
    }
    // Flattens a config into a list so that one comparison covers all four limits.
    const auto fields = [](const AssignmentConfig& c) {
        return std::vector<float>{c.maxDistanceForAssignment, c.maxDistanceForUpdate, c.minSpeakerDuration,
                                  c.minSegmentDuration};
    };
    EXPECT_EQ(fields(AssignmentConfig{}), (std::vector<float>{0.65f, 0.45f, 4, 1}));
    EXPECT_EQ(fields(AssignmentConfig::standard), fields(AssignmentConfig{}));
    EXPECT_EQ(fields(AssignmentConfig::strict), (std::vector<float>{0.55f, 0.45f, 4, 1}));
    // Distance 0.6 lies between the strict limit of 0.55 and the standard one of 0.65, so this
    // fails if the config argument is ignored.
    EXPECT_FALSE(SpeakerUtilities::makeAssignmentDecision(0.6f, 5, AssignmentConfig::strict).shouldAssign);
}

TEST(SpeakerUtilities, ValidationAndCreation) {
    {
        // The inner scope ends this capture before the second one for the same logger begins
        // further down.
        testing::LogCapture log("SpeakerUtilities");
        EXPECT_FALSE(SpeakerUtilities::validateEmbedding(std::vector<float>{}, 0.1f));
        // Magnitude equal to the minimum is refused, since the bound is exclusive.
        EXPECT_FALSE(SpeakerUtilities::validateEmbedding(std::vector<float>{0.5f}, 0.5f));
        // NaN is expected to surface as a low magnitude, because the length test comes before the
        // search for non-finite elements.
        EXPECT_FALSE(SpeakerUtilities::validateEmbedding(std::vector<float>{1, std::nanf("")}, 0.1f));
        EXPECT_TRUE(SpeakerUtilities::validateEmbedding(std::vector<float>{0.2f}, 0.1f));
        EXPECT_EQ(log.messages(), (LogLines{"Empty embedding", "Low magnitude embedding: 0.5",
                                         "Low magnitude embedding: nan"}));
    }
    const foundation::ManualClock clock;
    // Length 2 on purpose: the stored vector must come back with length 1. The 4.0 seconds used
    // below sit exactly on the minimum, which is accepted.
    const auto embedding = basis(256, 3, 2);
    const auto created = SpeakerUtilities::prepareSpeakerCreation("7", std::nullopt, embedding, 4.0f,
                                                                  AssignmentConfig::standard, clock);
    const auto& params = std::get<SpeakerCreationParams>(created);
    EXPECT_EQ(params.name, "Speaker 7");
    EXPECT_EQ(params.embedding, basis(256, 3));
    EXPECT_EQ(params.createdAt, clock.now());

    const auto tooShort = SpeakerUtilities::prepareSpeakerCreation("7", "Ada", embedding, 3.9f);
    EXPECT_EQ(std::get<SpeakerCreationFailure>(tooShort).reason, "Duration 3.9 < minimum 4.0");

    testing::LogCapture log("SpeakerUtilities");
    // A zero vector leaves two log lines, one from the quality check and one from createSpeaker
    // itself.
    EXPECT_FALSE(SpeakerUtilities::createSpeaker("8", std::nullopt, std::vector<float>(256, 0.0f), 5));
    const auto speaker = SpeakerUtilities::createSpeaker("9", "Ada", embedding, 5);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(speaker->name, "Ada");
    EXPECT_EQ(speaker->currentEmbedding, basis(256, 3));
    EXPECT_TRUE(speaker->rawEmbeddings.empty());
    EXPECT_EQ(log.messages(), (LogLines{"Low magnitude embedding: 0.0",
                                     "Failed to create speaker: Invalid embedding: failed quality checks"}));
}

// Entries alternate between two axes and lie one second apart from firstSecond on, so a test can
// tell them apart by age as well as by segment id.
std::vector<RawEmbedding> history(std::size_t count, int firstSecond) {
    std::vector<RawEmbedding> entries;
    for (std::size_t i = 0; i < count; ++i)
        entries.emplace_back(foundation::UUID(), basis(2, i % 2),
                             foundation::Date(std::chrono::seconds(firstSecond + static_cast<int>(i))));
    return entries;
}

TEST(SpeakerUtilities, HistoryBookkeeping) {
    const auto full = history(50, 0);
    // The history is at its limit of 50, so the oldest entry goes and full[1] moves to the front.
    // The input {0, 3} must be stored as {0, 1}.
    const auto appended =
        SpeakerUtilities::appendRawEmbedding(full, foundation::UUID(), std::vector<float>{0, 3}, {}, 50);
    ASSERT_TRUE(appended);
    EXPECT_EQ(appended->rawEmbeddings.size(), 50u);
    EXPECT_EQ(appended->rawEmbeddings.front().segmentId, full[1].segmentId);
    EXPECT_EQ(appended->rawEmbeddings.back().embedding, basis(2, 1));
    EXPECT_TRUE(appended->shouldRecalculate);
    // The first entry leaves nothing earlier to average with, so no recalculation is asked for.
    const auto first = SpeakerUtilities::appendRawEmbedding({}, foundation::UUID(), std::vector<float>{1, 0}, {}, 50);
    EXPECT_EQ(first->rawEmbeddings.size(), 1u);
    EXPECT_FALSE(first->shouldRecalculate);

    const auto dropped = SpeakerUtilities::dropRawEmbedding(full, full[3].segmentId);
    EXPECT_EQ(dropped.removed->segmentId, full[3].segmentId);
    EXPECT_EQ(dropped.rawEmbeddings.size(), 49u);
    // A fresh id matches no entry, so nothing is reported as removed.
    EXPECT_FALSE(SpeakerUtilities::dropRawEmbedding(full, foundation::UUID()).removed);

    // 30 + 30: the 50 newest, newest first; 20 + 20: all, in concatenation order.
    const auto older = history(30, 0), newer = history(30, 100);
    // All 30 newer entries fit, which leaves room for 20 of the older ones: older[29] down to
    // older[10]. That makes older[10] the last entry.
    const auto merged = SpeakerUtilities::mergeSpeakerData(older, newer, 50, 1, 2);
    ASSERT_EQ(merged.rawEmbeddings.size(), 50u);
    EXPECT_EQ(merged.rawEmbeddings.front().segmentId, newer.back().segmentId);
    EXPECT_EQ(merged.rawEmbeddings.back().segmentId, older[10].segmentId);
    EXPECT_FLOAT_EQ(merged.duration, 3);
    const auto a = history(20, 0), b = history(20, 100);
    // The later history is passed first. Forty entries are under the limit, so no sorting by time
    // may happen and b stays in front.
    const auto small = SpeakerUtilities::mergeSpeakerData(b, a, 50, 0, 0);
    ASSERT_EQ(small.rawEmbeddings.size(), 40u);
    EXPECT_EQ(small.rawEmbeddings.front().segmentId, b.front().segmentId);
    EXPECT_EQ(small.rawEmbeddings[20].segmentId, a.front().segmentId);

    // The three-element vector does not match the length of the first and is left out. The other
    // two average to {0.5, 0.5}, which normalizes to sqrt(0.5) in each place.
    const auto mean = SpeakerUtilities::averageEmbeddings({{1, 0}, {0, 1, 0}, {0, 1}});
    ASSERT_TRUE(mean);
    EXPECT_FLOAT_EQ((*mean)[0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ((*mean)[1], std::sqrt(0.5f));
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({}));
    // The first vector sets the length, so an empty one gives no result even though a usable
    // vector follows.
    EXPECT_FALSE(SpeakerUtilities::averageEmbeddings({{}, {1}}));
}

TEST(SpeakerUtilities, CopyInUpdate) {
    testing::LogCapture log("SpeakerUtilities");
    // The length mismatch is caught before the quality check runs, so this call logs a single
    // line, the one expected at the end.
    EXPECT_FALSE(SpeakerUtilities::updateEmbedding(std::vector<float>{1, 0}, std::vector<float>{1}, 0.9f));
    const auto blended = SpeakerUtilities::updateEmbedding(std::vector<float>{2, 0}, std::vector<float>{0, 5}, 0.5f);
    EXPECT_FLOAT_EQ((*blended)[0], std::sqrt(0.5f));
    EXPECT_FLOAT_EQ((*blended)[1], std::sqrt(0.5f));

    // Half a second is under the minimum of 1, and the refusal must be silent.
    EXPECT_FALSE(SpeakerUtilities::updateSpeaker(std::vector<float>{1, 0}, {}, std::vector<float>{0, 1},
                                                 foundation::UUID(), 2, 0.5f, 0.9f, 1));
    // Duration becomes 2 + 1.5 = 3.5, and the history grows from 2 to 3. Holding two entries
    // before the append is what sets shouldRecalculate. The new vector {0, 4} counts as {0, 1}, so
    // an even blend with {1, 0} gives sqrt(0.5).
    const auto updated = SpeakerUtilities::updateSpeaker(std::vector<float>{1, 0}, history(2, 0),
                                                         std::vector<float>{0, 4}, foundation::UUID(), 2, 1.5f,
                                                         0.5f, 1);
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->updatedRawEmbeddings.size(), 3u);
    EXPECT_EQ(updated->updatedRawEmbeddings.back().embedding, basis(2, 1));
    EXPECT_FLOAT_EQ(updated->updatedDuration, 3.5f);
    EXPECT_TRUE(updated->shouldRecalculate);
    EXPECT_FLOAT_EQ((*updated->updatedMainEmbedding)[1], std::sqrt(0.5f));
    EXPECT_EQ(log.messages(), LogLines{"Invalid embeddings for update"});
}

}  // namespace
}  // namespace velomir
