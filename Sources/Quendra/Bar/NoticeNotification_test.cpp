// A bar notice as a one-line desktop notification: the reason is the title, the rest the body.
#include "Sources/Quendra/Bar/NoticeNotification.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

// The rows cover where a message is cut. A colon splits only with a blank and more text after it:
// in "A time of 10:30: later" the first colon is passed over, and the second gives the title
// "Later" and the body "A time of 10:30." A comma never splits, and an empty message gives empty
// parts.
TEST(NoticeNotification, TheReasonIsTheTitleAndTheRestTheBody) {
    const struct {
        const char* message;
        const char* title;
        const char* body;
    } rows[] = {
        {"Couldn't type into gedit: your keyboard layout has no key for \u201C\u00E9\u201D. The text is in History.",
         "Your keyboard layout has no key for \u201C\u00E9\u201D", "Couldn't type into gedit. The text is in History."},
        {"Couldn't type into the app in front; the text is on the clipboard.", "Couldn't type into the app in front",
         "The text is on the clipboard."},
        {"Stopped: not typed, kept in History", "Not typed, kept in History", "Stopped."},
        {"Listener paused", "Listener paused", ""},
        {"Microphone not found.", "Microphone not found", ""},
        {"A time of 10:30: later", "Later", "A time of 10:30."},
        {"Ends with a colon:", "Ends with a colon:", ""},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        const appkit::UserNotification shown = noticeNotification(row.message);
        // The message is printed with a mismatch to tell the rows apart, as the loop goes on after
        // one.
        EXPECT_EQ(shown.title, row.title) << row.message;
        EXPECT_EQ(shown.body, row.body) << row.message;
        EXPECT_TRUE(shown.buttons.empty());
    }
}

}  // namespace
}  // namespace quendra
