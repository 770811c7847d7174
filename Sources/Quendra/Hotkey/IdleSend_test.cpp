/*
 * Checks the decision with a table of ages, front applications and sent flags, then the texts made
 * from the outcomes. All times are counted from one fixed moment, so the results do not depend on
 * the machine's clock.
 */
#include "Sources/Quendra/Hotkey/IdleSend.hpp"

#include <gtest/gtest.h>

namespace quendra::IdleSend {
namespace {

TEST(IdleSendTest, DecidesByAgeFrontAppAndSent) {
    using namespace std::chrono;
    // 56 years of 365 days after the epoch, which leaves room for the rows that go back an hour.
    const system_clock::time_point pasted = system_clock::time_point{} + hours(24 * 365 * 56);
    const int32_t target = 812;
    struct Row {
        double secondsLater;
        std::optional<int32_t> front;
        bool sent;
        Outcome outcome;
    };
    // Rows that meet two refusals at once fix their order: age before front application, and front
    // application before sent.
    const Row rows[] = {
        {30, target, false, Send{}},
        {119, target, false, Send{}},
        {119.6, target, false, Send{}},
        {120, target, false, TooOld{120}},
        {120.5, target, false, TooOld{121}},  // halves away from zero
        {130, target, false, TooOld{130}},
        {119.6, 900, false, OtherApp{}},
        {10, std::nullopt, false, OtherApp{}},
        {130, 900, false, TooOld{130}},          // too old whatever is in front
        {130, std::nullopt, true, TooOld{130}},
        {5, target, true, AlreadySent{}},
        {5, 900, true, OtherApp{}},
        {-3600, target, false, Send{}},          // the clock went back: within
        {-3600, 900, false, OtherApp{}},
    };
    for (const auto& row : rows) {
        // The seconds are fractional, so they need an explicit cast to the clock's own duration.
        auto now = pasted + duration_cast<system_clock::duration>(duration<double>(row.secondsLater));
        EXPECT_EQ(decide(now, Last{target, pasted, row.sent}, row.front), row.outcome)
            << row.secondsLater << " s, sent " << row.sent;
    }
    // Without a last dictation the front application makes no difference.
    EXPECT_EQ(decide(pasted, std::nullopt, target), Outcome(NoDictation{}));
    EXPECT_EQ(decide(pasted, std::nullopt, std::nullopt), Outcome(NoDictation{}));
}

// The send phrase's refusals say what it could not send; the undo's are checked with the delegate.
TEST(IdleSendTest, TheSendPhraseSaysWhyItSendsNothing) {
    EXPECT_EQ(sendReason(Send{}), std::nullopt);
    EXPECT_EQ(sendReason(NoDictation{}), "no dictation to send yet");
    EXPECT_EQ(sendReason(AlreadySent{}), "the last dictation was already sent");
    EXPECT_EQ(sendReason(TooOld{130}), "the last dictation ended 130 s ago (more than 2 minutes)");
    // The same outcome as above with the other verb: only this text differs between the two
    // phrases.
    EXPECT_EQ(undoReason(NoDictation{}), "no dictation to delete yet");
}

}  // namespace
}  // namespace quendra::IdleSend
