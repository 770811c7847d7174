/*
 * Runs the probe against an in-memory desktop whose accessibility trees are built by hand. The
 * fixture's clock moves only when the probe sleeps, so the reported milliseconds are exact and no
 * test really waits. The cases cover a reply picked from a page, the explanation when none is
 * picked, a long text being typed, and the size summary.
 */
#include "Sources/Quendra/Shell/ReadProbe.hpp"

#include <gtest/gtest.h>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"

namespace quendra {
namespace {

using desktop::TextField;

// Builds a read-only node. Without a value the field keeps its default one, which suits containers
// such as groups and lists.
TextField element(std::string role, std::optional<std::string> value = {}) {
    TextField field;
    field.role = std::move(role);
    if (value) field.value = *value;
    field.editable = false;
    return field;
}

// A group with a place and a size, for pages where layout tells columns apart; the top is fixed at
// 0 and the height at 500.
TextField framed(double x, double width, std::vector<std::string> classes = {}) {
    TextField group = element("AXGroup");
    group.position = appkit::Point{x, 0};
    group.size = appkit::Size{width, 500};
    if (!classes.empty()) group.classes = std::move(classes);
    return group;
}

struct ReadProbeTest : ::testing::Test {
    desktop::MemoryDesktop desktop;
    // Must stay below desktop: members are built in order of declaration, and this one is built
    // from the desktop's services.
    EnhancedAccessibility enhanced{desktop.accessibility(), desktop.workspace()};
    double clock = 0;

    ReadProbeResult probe(const std::string& identifier, bool length = false) {
        // The sleep function adds its seconds to the clock and returns at once, so a wait of 0.3 s
        // shows up as exactly 300 ms. The last argument turns the non-speech rewriting on.
        return readProbe({desktop.workspace(), desktop.accessibility(), enhanced, [this] { return clock; },
                          [this](double seconds) { clock += seconds; }},
                         identifier, length, true);
    }
    uint64_t add(int32_t pid, uint64_t parent, TextField field) { return desktop.model().addElement(pid, parent, field); }
};

TEST_F(ReadProbeTest, ReadsTheNewestForumPostAsItWouldBeSpoken) {
    auto forum = desktop.launchApp(4100, "org.example.forum", "Forum");
    const uint64_t web = add(forum.pid, forum.window, element("AXWebArea"));
    const uint64_t posts = add(forum.pid, add(forum.pid, web, framed(0, 800)), element("AXList"));
    // The text starts at 44 characters and grows by 12 at a time, ending at 3992 after 329
    // additions. The older post is thus far longer than the newest one, and length alone must not
    // win.
    std::string older = "An older post that nobody reads aloud today.";
    while (older.size() < 3990) older += " It goes on.";
    for (const std::string& body : {older, std::string("Yes. Deployed 2026-10-30T18:25:14Z fine.")}) {
        const uint64_t post = add(forum.pid, posts, element("AXGroup"));
        // Both posts carry a line of author, number and time in its own group, which must stay out
        // of the spoken text.
        add(forum.pid, add(forum.pid, post, framed(0, 800, {"post-meta"})), element("AXStaticText", "Ana #59571 14:03"));
        add(forum.pid, add(forum.pid, post, element("AXGroup")), element("AXStaticText", body));
    }
    // The dock starts at x = 820, to the right of the 800-wide column of posts, and comes last in
    // the tree, so taking simply the last text would pick it.
    const uint64_t dock = add(forum.pid, web, framed(820, 200));
    add(forum.pid, dock, element("AXStaticText", "Side dock with trending topics and more"));

    const auto result = probe("org.example.forum");
    EXPECT_EQ(result.status, 0);
    // The first attempt succeeds without a sleep, hence 0 ms.
    EXPECT_EQ(result.lines, (std::vector<std::string>{"0 ms, accessibility=yes", "Yes. Deployed fine."}));
    // "Yes. Deployed fine." has 19 characters; the timestamp is gone before counting.
    EXPECT_EQ(probe("org.example.forum", true).lines.back(), "19 chars, 1 lines");
}

TEST_F(ReadProbeTest, SaysWhyNothingWasFoundOrThatTheAppIsNotRunning) {
    EXPECT_EQ(probe("com.example.none").lines, std::vector<std::string>{"not running"});
    EXPECT_EQ(probe("com.example.none").status, 1);

    auto empty = desktop.launchApp(4200, "org.example.empty", "Empty");
    // A web area with one very short text: the app runs and has content, but nothing in it is
    // taken as a reply.
    add(empty.pid, add(empty.pid, empty.window, element("AXWebArea")), element("AXStaticText", "short"));
    const auto result = probe("org.example.empty");
    EXPECT_EQ(result.status, 0);
    ASSERT_EQ(result.lines.size(), 3u);
    EXPECT_EQ(result.lines[0], "300 ms, accessibility=yes");  // asked again after 0.3 s
    EXPECT_EQ(result.lines[1], "(nothing found)");
    EXPECT_EQ(result.lines[2],
              "why: window has 4 elements, 1 web areas, no reply picked; the app's own accessibility switch set, "
              "not an app with enhanced accessibility");
}

TEST_F(ReadProbeTest, TheMessageBeingTypedIsNeverRead) {
    // The two lengths sit on either side of the limit. The process ids become 4800 and 4801 and
    // the identifiers differ too, so the second app doesn't clash with the first, which is still
    // running.
    for (size_t typed : {500u, 501u}) {
        TextField composer = element("AXTextArea", std::string(typed, 'w'));
        auto chat = desktop.launchApp(int32_t(4300 + typed), "org.example.chat" + std::to_string(typed), "Chat", composer);
        add(chat.pid, add(chat.pid, chat.window, element("AXGroup")),
            element("AXStaticText", "The reply that came in a moment ago."));
        const auto lines = probe("org.example.chat" + std::to_string(typed)).lines;
        // Up to 500 characters it is the composer; longer, it is a text area holding more than the rest.
        EXPECT_EQ(lines.back(), typed == 500 ? "The reply that came in a moment ago." : std::string(typed, 'w'));
    }
}

TEST(TextSizeSummary, CountsCharactersAndNonEmptyLines) {
    // Both line breaks count as characters, giving 4, while the empty piece between them is not a
    // line.
    EXPECT_EQ(textSizeSummary(std::string("a\n\nb")), "4 chars, 2 lines");
    EXPECT_EQ(textSizeSummary(std::string()), "0 chars, 0 lines");
    // No text stays no summary, unlike an empty text, which is reported as zero.
    EXPECT_EQ(textSizeSummary(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace quendra
