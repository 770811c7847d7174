/*
 * Runs the commit layer on a clock and loop moved by hand, so that time-outs of half a second pass
 * without waiting and at exact moments. The fixture builds layers whose callback writes each
 * published update into a list. The tests feed text, advance the loop or request a commit, and
 * then compare the returned update, the list and the layer's getters. The number of published
 * updates matters as much as their content, since it shows that a stale or idle timer stayed
 * silent.
 */
#include "Velomir/ASR/Streaming/PunctuationCommitLayer.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace velomir {
namespace {

class PunctuationCommitLayerTest : public ::testing::Test {
protected:
    // A layer on the manual loop with the marks . ? ! and a 0.5 s time-out; every published
    // update is written down.
    std::shared_ptr<PunctuationCommitLayer> make(bool commitOnTimeout = true,
                                                 std::set<std::string> marks = {".", "?", "!"}) {
        auto layer = PunctuationCommitLayer::make(marks, commitOnTimeout, 0.5, loop, clock);
        // The callback keeps a pointer to the fixture, which outlives the layers because the tests
        // hold them in local variables.
        layer->setUpdateCallback([this](const CommitLayerUpdate& update) { published.push_back(update); });
        return layer;
    }

    // Declared before the loop, which is constructed from it: members are built in this order and
    // destroyed in reverse.
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    // Shared by all the layers a test makes, so a count goes on from one layer to the next unless
    // the list is cleared.
    std::vector<CommitLayerUpdate> published;
};

TEST_F(PunctuationCommitLayerTest, AnUpdateCommitsThroughItsLastMarkWithTheWhitespaceAfterIt) {
    struct Case {
        std::string text, committed, ghost;
        std::string mark;
    };
    // In "Stop! now? no" the later mark decides and becomes the reason, although an earlier one is
    // committed with it. "Done." gains a space it did not have, while the CR LF and tab after
    // "Really?" are kept as they came.
    const std::vector<Case> cases = {
        {"Hello world. How are", "Hello world. ", "How are", "."},
        {"One. Two. Three", "One. Two. ", "Three", "."},
        {"Wait.   next", "Wait.   ", "next", "."},
        {"Done.", "Done. ", "", "."},
        {"Really?\r\n\tyes", "Really?\r\n\t", "yes", "?"},
        {"Stop! now? no", "Stop! now? ", "no", "?"},
        // A period with a combining accent is another character: the mark before it counts.
        {"Go! a.\u0301b", "Go! ", "a.\u0301b", "!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        published.clear();
        // A new layer for each case, because committed text would otherwise carry over and stand
        // before the expected text.
        auto layer = make();
        const auto update = layer->update(c.text);
        EXPECT_EQ(update.committedText, c.committed);
        EXPECT_EQ(update.ghostText, c.ghost);
        EXPECT_EQ(update.totalText, c.committed + c.ghost);
        EXPECT_EQ(update.lastCommitReason, CommitReason::punctuation(c.mark));
        EXPECT_EQ(update.timestamp, clock.now());
        EXPECT_FALSE(loop.secondsToNextTimer()) << "a commit at a mark starts no timer";
        ASSERT_EQ(published.size(), 1u);
        // The caller and the callback get the same snapshot, timestamp included.
        EXPECT_EQ(published[0], update);
    }
    EXPECT_EQ(description(CommitReason::punctuation(".")), "punctuation('.')");
}

TEST_F(PunctuationCommitLayerTest, TextWithoutAMarkIsGhostUntilTheQuietSpellCommitsIt) {
    auto layer = make();
    const auto ghost = layer->update("Hello world");
    EXPECT_EQ(ghost.committedText, "");
    EXPECT_EQ(ghost.totalText, "Hello world");
    EXPECT_FALSE(ghost.lastCommitReason);
    ASSERT_EQ(loop.secondsToNextTimer(), 0.5);
    // One hundredth short of the time-out the list holds only the update's own entry; the next
    // step reaches 0.5 exactly, and that is enough to fire.
    loop.advance(0.49);
    EXPECT_EQ(published.size(), 1u);
    loop.advance(0.01);
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].lastCommitReason, CommitReason::debounceTimeout());
    EXPECT_EQ(published[1].committedText, "Hello world");
    EXPECT_EQ(published[1].ghostText, "");
    EXPECT_EQ(published[1].totalText, "Hello world");
    // The commit carries the time it was made, half a second after the update that brought the
    // text.
    EXPECT_EQ(published[1].timestamp, clock.now());
    EXPECT_EQ(layer->ghostText(), "");
}

TEST_F(PunctuationCommitLayerTest, ANewUpdateStartsTheQuietSpellAgain) {
    auto layer = make();
    layer->update("Hello");
    loop.advance(0.3);
    layer->update("Hello world");
    // The first timer was due at 0.5 and the second update came at 0.3, so the commit is now due
    // at 0.8. At 0.5 the two entries are the updates themselves.
    loop.advance(0.2);  // the first timer's time: it is stale
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(layer->committedText(), "");
    loop.advance(0.3);
    ASSERT_EQ(published.size(), 3u);
    EXPECT_EQ(published[2].lastCommitReason, CommitReason::debounceTimeout());
    EXPECT_EQ(published[2].committedText, "Hello world");
}

TEST_F(PunctuationCommitLayerTest, WithCommitOnTimeoutOffNoTimerCommits) {
    auto layer = make(false);
    layer->update("Hello world");
    // Ten time-outs long. The timer is posted all the same, and it is its handler that declines to
    // commit.
    loop.advance(5);
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(layer->ghostText(), "Hello world");
    EXPECT_EQ(layer->committedText(), "");
}

TEST_F(PunctuationCommitLayerTest, AnEmptyUpdateStartsATimerThatCommitsAndPublishesNothing) {
    auto layer = make();
    layer->update("Fine. ");
    // The mark in "Fine. " has committed everything, so this replaces an empty ghost by an empty
    // one. Its timer fires during the advance and finds nothing to move, which leaves the two
    // entries of the updates.
    const auto empty = layer->update("");
    EXPECT_EQ(empty.totalText, "Fine. ");
    EXPECT_FALSE(empty.lastCommitReason);
    EXPECT_EQ(loop.secondsToNextTimer(), 0.5);
    loop.advance(1);
    EXPECT_EQ(published.size(), 2u);
    EXPECT_EQ(layer->committedText(), "Fine. ");
}

TEST_F(PunctuationCommitLayerTest, RequestedCommitsJoinTheGhostWithOneSpaceAtMost) {
    // With "!" as the only mark, "Hello." stays ghost and is committed without a space after it;
    // the next commit then has to add one.
    auto layer = make(true, {"!"});
    // A manual commit with nothing to commit still publishes and returns its reason.
    const auto nothing = layer->commitManually();
    EXPECT_EQ(nothing.lastCommitReason, CommitReason::manualCommit());
    EXPECT_EQ(nothing.totalText, "");
    ASSERT_EQ(published.size(), 1u);

    layer->update("Hello.");  // no mark of this layer: ghost
    layer->commitManually();
    EXPECT_EQ(layer->committedText(), "Hello.");
    layer->update("World");
    const auto end = layer->commitEndOfUtterance();
    EXPECT_EQ(end.committedText, "Hello. World");
    EXPECT_EQ(end.ghostText, "");
    EXPECT_EQ(end.totalText, "Hello. World");
    EXPECT_EQ(end.lastCommitReason, CommitReason::endOfUtterance());
    EXPECT_FALSE(loop.secondsToNextTimer()) << "the commit cancelled the update's timer";

    // With the default marks the period commits "Hello. " with its space, so the end of the
    // utterance adds none and the text comes out the same.
    auto spaced = make();
    spaced->update("Hello.");
    EXPECT_EQ(spaced->committedText(), "Hello. ");
    spaced->update("World");
    EXPECT_EQ(spaced->commitEndOfUtterance().committedText, "Hello. World");
}

// A punctuation commit after a commit that ended without whitespace (a quiet spell's, a
// requested one) is set apart by one space, as a ghost commit is; text that brings its own
// whitespace, or follows committed whitespace, gets none.
TEST_F(PunctuationCommitLayerTest, APunctuationCommitIsSpacedFromTheCommitBeforeIt) {
    struct Case {
        const char* name;
        const char* first;
        bool quietSpell;  // the first text commits by the time-out, else by a manual commit
        const char* second;
        const char* committed;
        const char* ghost;
    };
    // In the first two rows the committed text ends in a letter, so one space goes before the
    // second text. In the third " world." brings that space and gains only the one after its mark.
    // In the last, "Fine." was committed as "Fine. " by its own mark, so the manual commit changes
    // nothing and no second space appears.
    const Case cases[] = {
        {"after a quiet spell", "Hello world", true, "again. ", "Hello world again. ", ""},
        {"after a manual commit", "Hello", false, "world. Next", "Hello world. ", "Next"},
        {"bringing its own space", "Hello", true, " world.", "Hello world. ", ""},
        {"after a marked commit", "Fine.", false, "Next. ", "Fine. Next. ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = make();
        layer->update(c.first);
        if (c.quietSpell)
            loop.advance(0.5);
        else
            layer->commitManually();
        const auto marked = layer->update(c.second);
        EXPECT_EQ(marked.committedText, c.committed);
        EXPECT_EQ(marked.ghostText, c.ghost);
        EXPECT_EQ(marked.lastCommitReason, CommitReason::punctuation("."));
    }

    // A ghost is kept as handed over; its commit adds the space.
    auto other = make();
    other->update("Hello");
    other->commitManually();
    const auto ghost = other->update("world");
    // No space shows in the ghost while it is tentative, even though the committed "Hello" ends
    // without one.
    EXPECT_EQ(ghost.ghostText, "world");
    EXPECT_EQ(other->commitEndOfUtterance().committedText, "Hello world");
}

TEST_F(PunctuationCommitLayerTest, AResetEmptiesBothTextsAndSilencesTheWaitingTimer) {
    auto layer = make();
    // Leaves "second" as ghost without a timer, because the text had a mark; the next update is
    // what starts the timer that the reset must silence.
    layer->update("First. second");
    layer->update("second part");
    layer->reset();
    ASSERT_EQ(published.size(), 3u);
    // A reset is published like any other change, with both texts empty and no reason.
    EXPECT_EQ(published[2], (CommitLayerUpdate{"", "", "", std::nullopt, clock.now()}));
    loop.advance(1);
    EXPECT_EQ(published.size(), 3u);
    EXPECT_EQ(layer->committedText(), "");
}

TEST_F(PunctuationCommitLayerTest, ATimerOutlivingItsLayerDoesNothing) {
    auto layer = make();
    layer->update("Hello");
    // This resets the shared_ptr, not the layer: the only owner lets go and the layer is destroyed
    // with its timer pending. The one entry is the update's.
    layer.reset();
    loop.advance(1);
    EXPECT_EQ(published.size(), 1u);
}

// The callback runs without the layer's lock: it may read the layer or commit again.
TEST_F(PunctuationCommitLayerTest, TheCallbackMayCallTheLayer) {
    // Made without the fixture's helper, since this test sets a callback of its own.
    auto layer = PunctuationCommitLayer::make({"."}, true, 0.5, loop, clock);
    std::vector<std::string> seen;
    // The callback takes the pointer by reference. A captured copy would make the layer own itself
    // through its callback and never be destroyed.
    layer->setUpdateCallback([&](const CommitLayerUpdate& update) {
        seen.push_back(layer->committedText() + "|" + layer->ghostText());
        // Only the time-out's commit leads to another update, and that one carries no reason, so
        // the nesting ends after one step.
        if (update.lastCommitReason == CommitReason::debounceTimeout()) layer->update("next");
    });
    layer->update("one");
    loop.advance(0.5);
    // The ghost "one" comes first, then its commit at 0.5, then the nested update, which is
    // published before the advance returns. The timer of "next" is not due until 1.0.
    EXPECT_EQ(seen, (std::vector<std::string>{"|one", "one|", "one|next"}));
}

TEST_F(PunctuationCommitLayerTest, CreationRefusesTimeOutsThatAreNoSleepAndMarksThatAreNoCharacter) {
    // NaN is listed because a plain comparison with zero would let it through.
    for (const double timeout : {-0.1, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_THROW(PunctuationCommitLayer::make({"."}, true, timeout, loop, clock), std::invalid_argument) << timeout;
    for (const char* mark : {"", "..", "?!"})
        EXPECT_THROW(PunctuationCommitLayer::make({mark}, true, 0.5, loop, clock), std::invalid_argument) << mark;
    // A period with a combining accent is two code points but one character, so it is a valid
    // mark, and a time-out of zero is allowed.
    EXPECT_NO_THROW(PunctuationCommitLayer::make({"\u3002", ".\u0301"}, true, 0, loop, clock));
}

}  // namespace
}  // namespace velomir
