/*
 * Checks how a Speaker sets up its identity, folds new embeddings into its history and mean,
 * merges with another, and survives a trip through snapshots and JSON. Small helpers supply
 * embeddings along one axis, dates at whole seconds and speakers with a ready history. A manual
 * clock is passed in where times matter, so expected dates can be compared exactly. Unit vectors
 * along an axis also allow exact comparison of most embeddings, while blended values are compared
 * with float tolerance.
 */
#include "Velomir/Diarization/Streaming/Speaker.hpp"

#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"

#include "Platform/Foundation/JSONReading.hpp"

#include <cmath>
#include <gtest/gtest.h>
#include <unordered_set>

namespace velomir {
namespace {

// All zeros but for `length` at `index`, which must be below size because the write is unchecked.
// axis(4, 0, 3) is {3, 0, 0, 0}, whose unit form is axis(4, 0).
std::vector<float> axis(std::size_t size, std::size_t index, float length = 1) {
    std::vector<float> v(size, 0.0f);
    v[index] = length;
    return v;
}

foundation::Date at(int seconds) { return foundation::Date(std::chrono::seconds(seconds)); }

// Entry i is stamped firstSecond + i, so timestamps rise strictly and show an entry's age. Entries
// pass through addRawEmbedding, so the history limit applies here too: asking for 80 leaves 50.
Speaker speakerWithHistory(std::string id, std::size_t entries, int firstSecond, const foundation::Clock& clock) {
    Speaker speaker(std::move(id), std::nullopt, axis(2, 0), 1, std::nullopt, std::nullopt, false, clock);
    for (std::size_t i = 0; i < entries; ++i)
        speaker.addRawEmbedding(RawEmbedding(foundation::UUID(), axis(2, 0), at(firstSecond + static_cast<int>(i))),
                                clock);
    return speaker;
}

TEST(Speaker, CreationAndIdentity) {
    const foundation::ManualClock clock;
    const Speaker unnamed(std::nullopt, std::nullopt, std::vector<float>{3, 4}, 2, std::nullopt, std::nullopt, false,
                          clock);
    // Without an id a UUID string is made up, and without a name the id stands in for it.
    EXPECT_TRUE(foundation::UUID::fromString(unnamed.id()));
    EXPECT_EQ(unnamed.name, unnamed.id());
    // The constructor normalizes: {3, 4} has norm 5.
    EXPECT_EQ(unnamed.currentEmbedding, (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(unnamed.createdAt, clock.now());
    // The count starts at 1 although the history is empty, so later expectations are one above the
    // number of updates made.
    EXPECT_EQ(unnamed.updateCount, 1);
    EXPECT_TRUE(unnamed.rawEmbeddings.empty());

    // Equality and hash must ignore name, embedding and duration: these two share only the id, and
    // the set keeps one of them.
    const Speaker a("7", "Ada", axis(2, 0), 1), b("7", "Bea", axis(2, 1), 9);
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Speaker>()(a), std::hash<Speaker>()(b));
    EXPECT_EQ(std::unordered_set<Speaker>({a, b}).size(), 1u);
}

TEST(Speaker, WeakEmbeddingsChangeNothing) {
    foundation::ManualClock clock;
    Speaker speaker("1", std::nullopt, axis(4, 0), 1, std::nullopt, std::nullopt, false, clock);
    // Moves time on from creation, so an update that wrongly stamped updatedAt would show below,
    // where the same 10 seconds are taken off again.
    clock.advance(10);
    // 0.06² + 0.08² is exactly 0.01 in single precision.
    ASSERT_EQ(0.06f * 0.06f + 0.08f * 0.08f, 0.01f);
    // The second vector sits exactly on the limit and must still be refused. The third makes the
    // sum of squares NaN, which fails every ordered comparison, so the check must refuse it as
    // well.
    const std::vector<float> weak[] = {std::vector<float>(4, 0.0f), {0.06f, 0.08f, 0, 0}, {0, std::nanf(""), 0, 0}};
    for (const auto& embedding : weak) {
        speaker.updateMainEmbedding(embedding, foundation::UUID(), 3, 0.9f, clock);
        speaker.addRawEmbedding(RawEmbedding::stored(foundation::UUID(), embedding, clock.now()), clock);
    }
    EXPECT_TRUE(speaker.rawEmbeddings.empty());
    EXPECT_EQ(speaker.duration, 1);
    EXPECT_EQ(speaker.updateCount, 1);
    EXPECT_EQ(speaker.updatedAt, clock.now() - std::chrono::seconds(10));
}

TEST(Speaker, UpdatesBlendTheHistoryMean) {
    foundation::ManualClock clock;
    Speaker speaker("1", std::nullopt, axis(4, 1), 1, std::nullopt, std::nullopt, false, clock);
    // The creation embedding, axis 1, never entered the history. The mean is therefore of this one
    // entry, and blending it with itself leaves no trace of axis 1.
    speaker.updateMainEmbedding(axis(4, 0, 3), foundation::UUID(), 2, 0.9f, clock);
    ASSERT_EQ(speaker.rawEmbeddings.size(), 1u);
    EXPECT_EQ(speaker.rawEmbeddings[0].embedding, axis(4, 0));
    EXPECT_EQ(speaker.currentEmbedding, axis(4, 0));
    EXPECT_EQ(speaker.updateCount, 2);
    EXPECT_FLOAT_EQ(speaker.duration, 3);

    // Mean of the two entries, then 0.9 of it against 0.1 of the new one.
    speaker.updateMainEmbedding(axis(4, 1), foundation::UUID(), 1, 0.9f, clock);
    // The mean {0.5, 0.5} is scaled to unit length before the blend, giving 0.7071 on both axes.
    // Then x is about 0.636 and y about 0.736, and dividing by their norm, 0.973, gives roughly
    // 0.654 and 0.757.
    const float m = std::sqrt(0.5f);
    const float x = 0.9f * m, y = 0.9f * m + 0.1f, norm = std::sqrt(x * x + y * y);
    EXPECT_FLOAT_EQ(speaker.currentEmbedding[0], x / norm);
    EXPECT_FLOAT_EQ(speaker.currentEmbedding[1], y / norm);

    // Another length: the entry still joins, the blend is skipped, the counters still move.
    clock.advance(1);
    speaker.updateMainEmbedding(axis(3, 2), foundation::UUID(), 1, 0.9f, clock);
    EXPECT_EQ(speaker.rawEmbeddings.size(), 3u);
    EXPECT_EQ(speaker.currentEmbedding.size(), 4u);  // the mean skips the 3-long entry
    EXPECT_EQ(speaker.updateCount, 4);
    EXPECT_EQ(speaker.updatedAt, clock.now());

    // Removal recomputes the mean from what is left, with no blend: the 3-long entry is skipped,
    // so axis(4, 1) alone remains. An unknown segment id returns nothing.
    const auto removed = speaker.removeRawEmbedding(speaker.rawEmbeddings[0].segmentId, clock);
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->embedding, axis(4, 0));
    EXPECT_EQ(speaker.currentEmbedding, axis(4, 1));
    EXPECT_FALSE(speaker.removeRawEmbedding(foundation::UUID(), clock));
}

TEST(Speaker, HistoryLimitAndMerges) {
    const foundation::ManualClock clock;
    auto full = speakerWithHistory("1", 50, 0, clock);
    // Taken before the add, because a 51st entry pushes out the front one and this entry moves up
    // to take its place.
    const auto second = full.rawEmbeddings[1].segmentId;
    full.addRawEmbedding(RawEmbedding(foundation::UUID(), axis(2, 1), at(99)), clock);
    EXPECT_EQ(full.rawEmbeddings.size(), 50u);
    EXPECT_EQ(full.rawEmbeddings.front().segmentId, second);
    EXPECT_EQ(full.rawEmbeddings.back().timestamp, at(99));

    // 30 + 30 entries exceed the limit of 50, and the merged history comes out newest first. 20 +
    // 20 fit, and the entries keep their oldest-first order.
    const struct {
        std::size_t each;
        std::size_t kept;
        bool newestFirst;
    } rows[] = {{30, 50, true}, {20, 40, false}};
    for (const auto& row : rows) {
        auto older = speakerWithHistory("1", row.each, 0, clock);
        older.isPermanent = true;
        auto newer = speakerWithHistory("2", row.each, 1000, clock);
        newer.updateCount = 5;
        newer.duration = 4;
        older.mergeWith(newer, "Merged", clock);
        ASSERT_EQ(older.rawEmbeddings.size(), row.kept);
        // With 30 each, the timestamps should run 1029 down to 1000, then 29 down to 10. With 20
        // each, they run 0 to 19, then 1000 to 1019.
        for (std::size_t i = 1; i < row.kept; ++i)
            EXPECT_EQ(older.rawEmbeddings[i - 1].timestamp > older.rawEmbeddings[i].timestamp, row.newestFirst);
        EXPECT_EQ(older.rawEmbeddings.front().timestamp, row.newestFirst ? at(1000 + int(row.each) - 1) : at(0));
        // 1 + 5: filling the history through addRawEmbedding did not raise the older speaker's
        // count.
        EXPECT_EQ(older.updateCount, 6);
        EXPECT_FLOAT_EQ(older.duration, 5);
        EXPECT_EQ(older.name, "Merged");
        EXPECT_EQ(older.id(), "1");
        EXPECT_TRUE(older.isPermanent);
    }
}

TEST(Speaker, Snapshots) {
    // Ids that read as integers keep their value, sign included, so the different texts "7", "+7"
    // and "07" share one snapshot number.
    const struct {
        const char* id;
        std::int64_t expected;
    } rows[] = {{"7", 7}, {"+7", 7}, {"-3", -3}, {"07", 7}};
    for (const auto& row : rows) EXPECT_EQ(Speaker(row.id, "n", axis(2, 0), 1).toSendable().id, row.expected);
    const Speaker lettered("a1", std::nullopt, axis(2, 0), 2.5f);
    const auto snapshot = lettered.toSendable();
    EXPECT_GE(snapshot.id, 0);
    EXPECT_EQ(snapshot.id, lettered.toSendable().id);
    EXPECT_EQ(snapshot.mainEmbedding, lettered.currentEmbedding);
    EXPECT_EQ(snapshot.duration, 2.5f);
    EXPECT_EQ(SendableSpeaker(3, "", 0, {}, {}, {}).displayName(), "Speaker #3");
    EXPECT_EQ(SendableSpeaker(3, "Ada", 0, {}, {}, {}).displayName(), "Ada");
}

TEST(SpeakerJSON, RoundTripAndStrictKeys) {
    const foundation::ManualClock clock;
    auto speaker = speakerWithHistory("3", 80, 0, clock);  // 50 kept by adding
    speaker.rawEmbeddings.insert(speaker.rawEmbeddings.end(), speaker.rawEmbeddings.begin(),
                                 speaker.rawEmbeddings.begin() + 30);
    speaker.currentEmbedding = {0.1f, 3.0f};  // as found: not unit length
    speaker.isPermanent = true;
    speaker.updateCount = 81;
    const auto text = speakersJSON({speaker});
    auto decoded = speakersFromJSON(text);
    ASSERT_EQ(decoded.size(), 1u);
    auto& back = decoded[0];
    EXPECT_EQ(back.id(), "3");
    EXPECT_EQ(back.currentEmbedding, speaker.currentEmbedding);
    // Decoding keeps all 80 entries; the limit of 50 is not applied to stored histories.
    EXPECT_EQ(back.rawEmbeddings.size(), 80u);
    EXPECT_EQ(back.rawEmbeddings[7].segmentId, speaker.rawEmbeddings[7].segmentId);
    EXPECT_EQ(back.rawEmbeddings[7].timestamp, speaker.rawEmbeddings[7].timestamp);
    EXPECT_EQ(back.createdAt, speaker.createdAt);
    EXPECT_EQ(back.updateCount, 81);
    EXPECT_TRUE(back.isPermanent);
    // Encoding again must give identical text, which also covers fields not compared above, such
    // as name and duration.
    EXPECT_EQ(speakersJSON(decoded), text);
    back.addRawEmbedding(RawEmbedding(foundation::UUID(), axis(2, 1), at(5)), clock);
    // Adding to an over-long history neither cuts it to 50 nor lets it grow: one entry leaves for
    // the one that joins.
    EXPECT_EQ(back.rawEmbeddings.size(), 80u);

    // Holds every required key plus an unknown one, "extra", which must be ignored.
    const std::string valid =
        R"({"id":"x","name":"X","currentEmbedding":[1,0],"duration":2,"createdAt":0,"updatedAt":1.5,)"
        R"("updateCount":1,"rawEmbeddings":[],"isPermanent":false,"extra":1})";
    EXPECT_EQ(speakersFromJSON("[" + valid + "]")[0].updatedAt, foundation::dateFromTimeIntervalSinceReferenceDate(1.5));
    // Each pair spoils one thing: a missing key, a string for a number, a fractional count, a
    // non-number in the embedding, a malformed segment id, and a duration beyond float's range.
    const std::pair<const char*, const char*> broken[] = {
        {R"("isPermanent":false)", R"("other":false)"},   {R"("duration":2)", R"("duration":"2")"},
        {R"("updateCount":1)", R"("updateCount":1.5)"},  {R"([1,0])", R"([1,"0"])"},
        {R"("rawEmbeddings":[])", R"("rawEmbeddings":[{"segmentId":"nope","embedding":[],"timestamp":0}])"},
        {R"("duration":2)", R"("duration":1e300)"},
    };
    for (const auto& [from, to] : broken) {
        std::string text = valid;
        // Each `from` must occur verbatim in `valid`; otherwise find gives npos and replace throws
        // std::out_of_range.
        text.replace(text.find(from), std::string(from).size(), to);
        // The sound speaker comes first to show that one bad entry fails the whole list.
        EXPECT_THROW(speakersFromJSON("[" + valid + "," + text + "]"), foundation::JSONReadError) << to;
    }
    EXPECT_THROW(speakersFromJSON(valid), foundation::JSONReadError);
    EXPECT_THROW(speakersFromJSON("[{"), foundation::JSONReadError);
}

}  // namespace
}  // namespace velomir
