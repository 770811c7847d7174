// The recording output: what it keeps of the buffers, the rates and the device change, as the
// player's tests and the self-test read them.
#include "Sources/Quendra/ReadAloud/FakeOutput.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FakeOutputTest : public ::testing::Test {
protected:
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    FakeOutput output{loop};
    std::vector<int> completed;

    void schedule(float tag, size_t samples = 4) {
        output.schedule(std::vector<float>(samples, tag), [this, tag] { completed.push_back(int(tag)); });
    }
};

TEST_F(FakeOutputTest, OnlyARunningOutputQueuesAndPlayingCountsAndHearsBeforeTheCompletionsRun) {
    schedule(1);  // not running: lost
    output.start();
    EXPECT_EQ(output.starts, 1);
    schedule(2);
    schedule(9, 0);  // an empty buffer is queued with the tag 0
    schedule(3);
    ASSERT_EQ(output.queue.size(), 3u);
    EXPECT_EQ(output.queue[1].tag, 0);
    output.play(0);
    EXPECT_EQ(output.played, 0);
    std::vector<int> seenByFirst;
    output.queue.front().done = [&] {
        seenByFirst = {output.played, int(output.heard.size()), int(output.queue.size())};
        completed.push_back(2);
    };
    output.play(10);
    EXPECT_THAT(seenByFirst, ElementsAre(3, 3, 0));
    EXPECT_THAT(output.heard, ElementsAre(2, 0, 3));
    EXPECT_THAT(completed, ElementsAre(2, 9, 3));
    output.play(1);
    EXPECT_EQ(output.played, 3);
}

TEST_F(FakeOutputTest, StopDeviceChangeAndSwallowDropBuffersWithoutCompletingThem) {
    int notices = 0;
    output.start();
    schedule(1);
    output.stop();
    EXPECT_FALSE(output.isRunning());
    output.start();
    schedule(2);
    output.deviceChange();  // with no notice taker it only stops
    loop.runPending();
    output.interrupted = [&] { ++notices; };
    output.start();
    schedule(3);
    output.deviceChange();
    EXPECT_EQ(notices, 0);  // posted, not told inside the call
    loop.runPending();
    EXPECT_EQ(notices, 1);
    output.start();
    output.swallow = true;
    schedule(4);
    EXPECT_THAT(output.queue, IsEmpty());
    output.play(5);
    EXPECT_EQ(output.played, 0);
    EXPECT_THAT(output.heard, IsEmpty());
    EXPECT_THAT(completed, IsEmpty());
    EXPECT_EQ(output.starts, 4);
}

TEST_F(FakeOutputTest, EveryRateItIsGivenIsKeptInOrder) {
    EXPECT_EQ(output.prepared, 1.0);
    EXPECT_EQ(output.rate, 1.0);
    EXPECT_THAT(output.rates, IsEmpty());
    output.prepare(0.85);
    output.setRate(1.3);
    EXPECT_EQ(output.prepared, 0.85);
    EXPECT_EQ(output.rate, 1.3);
    EXPECT_THAT(output.rates, ElementsAre(0.85, 1.3));
}

}  // namespace
}  // namespace quendra
