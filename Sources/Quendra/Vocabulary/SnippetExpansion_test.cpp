/*
 * Checks snippet matching in two forms: a whole dictation that equals a trigger, and triggers
 * found inside longer text. The cases cover punctuation, case, triggers without words and the
 * order of replacement.
 */
#include "Sources/Quendra/Vocabulary/SnippetExpansion.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

Snippet snippet(std::string trigger, std::string text) {
    return {foundation::UUID(), std::move(trigger), std::move(text)};
}

TEST(SnippetTest, WholeDictationMatchesTheFirstTriggerWithTheSameWords) {
    // The empty trigger stands first, yet must not win; the other two have the same words, so list
    // order decides and "first" is expected.
    const std::vector<Snippet> snippets{snippet("", ""), snippet("my calendar link", "first"),
                                        snippet("My Calendar, link!", "second")};
    EXPECT_EQ(Snippet::matching("My calendar link.", snippets)->text, "first");
    EXPECT_EQ(Snippet::matching("my-calendar  LINK", snippets)->text, "first");
    EXPECT_FALSE(Snippet::matching("Send my calendar link", snippets));
    EXPECT_FALSE(Snippet::matching("Hello.", snippets));
    // A dictation without words matches nothing, not even the empty trigger.
    EXPECT_FALSE(Snippet::matching(" , ", snippets));
}

TEST(SnippetTest, ExpandsTriggersSaidInsideTheText) {
    const std::vector<Snippet> snippets{snippet("my calendar link", "cal.example/me"),
                                        snippet("sign off", "Thanks,\nAnna"),
                                        snippet(" ", "never")};
    // "mysign off" stays as it is because a letter touches the trigger on the left; the blank
    // trigger must not insert its text anywhere.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Book a time here: my calendar link.", "Book a time here: cal.example/me."},
        {"ok my-calendar, link", "ok cal.example/me"},
        {"that's all, sign off", "that's all, Thanks,\nAnna"},
        {"mysign off", "mysign off"},
        {"Hello.", "Hello."},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(expandSnippets(text, snippets), want) << text;
    EXPECT_EQ(expandSnippets("Hello.", {}), "Hello.");
}

TEST(SnippetTest, LongerTriggersFirstAndTextsInsertedLiterally) {
    EXPECT_EQ(
        expandSnippets("my calendar link", {snippet("link", "L"), snippet("calendar link", "C")}),
        "my C");
    // The 13-character trigger runs first and gives "my C link"; the shorter one then works on
    // that output and turns its "link" into "L".
    EXPECT_EQ(expandSnippets("my calendar link",
                             {snippet("link", "L"), snippet("calendar link", "C link")}),
              "my C L");
    EXPECT_EQ(expandSnippets("price tag", {snippet("price tag", "$1 \\n $0")}), "$1 \\n $0");
    // Same phrase key: the first in sorted order (longer stored trigger) gives the text.
    EXPECT_EQ(expandSnippets("sign off", {snippet("sign off", "A"), snippet("Sign, off", "B")}),
              "B");
}

}  // namespace
}  // namespace quendra
