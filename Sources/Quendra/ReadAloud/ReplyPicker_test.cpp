#include "Sources/Quendra/ReadAloud/ReplyPicker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace quendra::ReadAloud {
namespace {

// A tree of fixture nodes, added under their parents; ids from 1 (the window).
struct Fixture {
    struct NodeFacts {
        std::string role = "AXGroup";
        std::optional<std::string> subrole = {}, value = {}, label = {};
        std::optional<appkit::Rect> frame = {};
        std::vector<std::string> classes = {};
        std::vector<uint64_t> children = {};
    };
    std::map<uint64_t, NodeFacts> nodes{{1, NodeFacts{"AXWindow"}}};

    uint64_t add(uint64_t parent, NodeFacts facts) {
        const uint64_t id = nodes.size() + 1;
        nodes[id] = std::move(facts);
        nodes[parent].children.push_back(id);
        return id;
    }
    uint64_t group(uint64_t parent, std::vector<std::string> classes = {}, std::optional<appkit::Rect> frame = {}) {
        NodeFacts facts;
        facts.classes = std::move(classes);
        facts.frame = frame;
        return add(parent, std::move(facts));
    }
    uint64_t text(uint64_t parent, std::string value) {
        NodeFacts facts{"AXStaticText"};
        facts.value = std::move(value);
        return add(parent, std::move(facts));
    }
    Tree tree() const {
        const auto facts = [this](const Node& node) -> const NodeFacts& { return nodes.at(node.id()); };
        return Tree{
            [facts](const Node& n) { return facts(n).role; },
            [facts](const Node& n) { return facts(n).subrole; },
            [facts](const Node& n) { return facts(n).value; },
            [facts](const Node& n) { return facts(n).label; },
            [facts](const Node& n) {
                std::vector<Node> children;
                for (uint64_t id : facts(n).children) children.push_back(Node(7, id));
                return children;
            },
            [](const Node& a, const Node& b) { return a == b; },
            [facts](const Node& n) { return facts(n).frame; },
            [facts](const Node& n) { return facts(n).classes; },
        };
    }
    std::optional<PickedReply> pick(std::optional<uint64_t> composer = {}) const {
        return pickReply(Node(7, 1), composer ? std::optional(Node(7, *composer)) : std::nullopt, tree());
    }
};

appkit::Rect rect(double x, double width) { return {{x, 0}, {width, 600}}; }

// A forum page: posts with a meta row, a body and chips, a side dock beside them and a footer.
Fixture forum(bool withList, bool withClasses, bool withDock, bool withFooter) {
    Fixture page;
    Fixture::NodeFacts web{"AXWebArea"};
    const uint64_t area = page.add(1, web);
    const uint64_t main = page.group(area, {}, rect(0, 800));
    uint64_t posts = main;
    if (withList) posts = page.add(main, Fixture::NodeFacts{"AXList"});
    const auto post = [&](const char* meta, std::vector<const char*> body) {
        const uint64_t item = page.group(posts);
        page.text(page.group(item, withClasses ? std::vector<std::string>{"post-meta"} : std::vector<std::string>{}), meta);
        const uint64_t content = page.group(item);
        for (const char* line : body) page.text(content, line);
        const uint64_t chips = page.group(item, withClasses ? std::vector<std::string>{"chip-row"} : std::vector<std::string>{});
        page.text(chips, "Branch: main/reader");
        page.text(chips, "Copy");
    };
    // A long older post, as on a real page: the newest post's text does not grow into it.
    std::string older = "The first post explains the plan in some detail.";
    while (older.size() < 3990) older += " More of the plan.";
    post("Ana Silva #59570 14:01", {older.c_str()});
    post("Ben Ode #59571 14:03", {"Yes.", "The reader now skips the footer and the dock.", "Next: review"});
    if (withDock) {
        const uint64_t dock = page.group(area, {}, rect(820, 200));
        page.text(dock, "Trending topics across the whole forum today");
        page.text(dock, "Another side panel entry that is long enough");
    }
    if (withFooter) page.text(page.group(area, {}, rect(0, 1020)), "Connected");
    return page;
}

TEST(ReplyPicker, ReadsTheNewestForumPostFromItsBody) {
    const std::string expected = "Yes. The reader now skips the footer and the dock. Next: review";
    struct Row { bool list, classes, dock, footer; };
    for (const Row row : {Row{true, true, true, true}, Row{true, true, false, false}, Row{false, true, true, false},
                          Row{false, false, false, true}, Row{true, false, true, false}}) {
        auto picked = forum(row.list, row.classes, row.dock, row.footer).pick();
        ASSERT_TRUE(picked) << row.list << row.classes << row.dock << row.footer;
        EXPECT_EQ(picked->text, expected) << row.list << row.classes << row.dock << row.footer;
    }
}

TEST(ReplyPicker, ChatListsTitlesAndSkippedParts) {
    Fixture chat;
    Fixture::NodeFacts list{"AXList"};
    list.label = "Messages in #general";
    const uint64_t messages = chat.add(1, list);
    const uint64_t first = chat.group(messages);
    chat.text(chat.group(first), "Dana 09:12");
    chat.text(chat.group(first), "Morning! The build is green again.");
    const uint64_t last = chat.group(messages);
    chat.text(chat.group(last), "Eli 09:14");
    chat.text(chat.group(last), "Great, shipping it now.");
    Fixture::NodeFacts toolbar{"AXToolbar"};
    chat.text(chat.add(1, toolbar), "A toolbar text that is long enough to be read");
    auto picked = chat.pick();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->kind, ReplyKind::labelledList);
    EXPECT_EQ(picked->text, "Great, shipping it now.");

    Fixture titled;
    const uint64_t message = titled.group(1);
    titled.text(titled.group(message), "Release notes");
    titled.text(titled.group(message), "The new build reads replies aloud.");
    EXPECT_EQ(titled.pick()->text, "Release notes The new build reads replies aloud.");

    Fixture nothing;
    Fixture::NodeFacts button{"AXButton"};
    nothing.text(nothing.add(nothing.group(1), button), "A button label that is long enough");
    EXPECT_FALSE(nothing.pick());
}

TEST(ReplyPicker, ATerminalGivesItsNewestLinesAndTheComposerIsNeverRead) {
    Fixture terminal;
    std::string output;
    for (int i = 0; i < 100; ++i) output += "build step " + std::to_string(i) + " finished without errors\n";
    Fixture::NodeFacts area{"AXTextArea"};
    area.value = output;
    terminal.add(terminal.group(1), area);
    terminal.text(terminal.group(1), "Shell title bar text");
    auto picked = terminal.pick();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->kind, ReplyKind::area);
    const auto lineFeeds = size_t(std::count(picked->text.begin(), picked->text.end(), '\n'));
    EXPECT_LE(picked->text.size() - lineFeeds, 1500u);  // the lines' characters, as clipped
    EXPECT_GT(picked->text.size() - lineFeeds, 1450u);
    EXPECT_TRUE(picked->text.ends_with("build step 99 finished without errors"));

    Fixture typing;
    typing.text(typing.group(1), "The reply that came in a moment ago.");
    Fixture::NodeFacts composer{"AXTextArea"};
    composer.value = std::string(500, 'w');
    const uint64_t field = typing.add(typing.group(1), composer);
    EXPECT_EQ(typing.pick(field)->text, "The reply that came in a moment ago.");
}

}  // namespace
}  // namespace quendra::ReadAloud
