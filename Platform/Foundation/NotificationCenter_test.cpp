/*
 * Checks delivery by name and to all names, removal through the token, posting from inside a
 * handler, and typed reads of user info.
 */
#include "Platform/Foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace foundation {
namespace {

TEST(NotificationCenter, DeliversByNameWithUserInfoUntilTheTokenGoes) {
    NotificationCenter center;
    std::vector<std::string> seen;
    auto notice = center.addObserver("QuendraShowNotice", [&](const Notification& n) {
        const std::string* text = n.value<std::string>("text");
        seen.push_back("notice:" + (text ? *text : "?"));
    });
    auto all = center.addObserver("", [&](const Notification& n) { seen.push_back("all:" + n.name); });
    // The value is made a std::string explicitly, since a bare literal would be stored as a const
    // char* and value<std::string> would return null.
    center.post("QuendraShowNotice", {{"text", std::string("Copied")}});
    center.post("QuendraDictationDelivered");
    notice.reset();
    // The named observer is gone by now, so only the catch-all records this post.
    center.post("QuendraShowNotice", {{"text", 3}});
    EXPECT_EQ(seen, (std::vector<std::string>{"notice:Copied", "all:QuendraShowNotice", "all:QuendraDictationDelivered",
                                              "all:QuendraShowNotice"}));
}

TEST(NotificationCenter, HandlerMayRemoveItselfAndPostAgain) {
    NotificationCenter center;
    int calls = 0;
    // Declared before the assignment so the handler can capture it by reference and reset it while
    // running.
    ObserverToken token;
    token = center.addObserver("a", [&](const Notification&) {
        ++calls;
        token.reset();
        // The nested post finds no observer left, so it neither recurses nor raises the count
        // above 1.
        center.post("a");
    });
    center.post("a");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, WrongTypeInUserInfoReadsAsAbsent) {
    Notification n{"x", {{"pid", 42}}};
    EXPECT_EQ(n.value<std::string>("pid"), nullptr);
    ASSERT_NE(n.value<int>("pid"), nullptr);
    EXPECT_EQ(*n.value<int>("pid"), 42);
    EXPECT_EQ(n.value<int>("missing"), nullptr);
}

}  // namespace
}  // namespace foundation
