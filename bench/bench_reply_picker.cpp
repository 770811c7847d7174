// The newest-reply picker on a window of 20,000 elements (the most its walk visits): a web page
// of 400 posts, each a meta row, five body lines and a chip row, in a column beside a side dock,
// over a tree view that answers from memory, so what is timed is the walk and the picking.
#include "Sources/Quendra/ReadAloud/ReplyPicker.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using quendra::ReadAloud::Node;

// A tree in one flat vector: a node's id is its index, and children are kept as ids, which stay
// valid when the vector reallocates. Nodes are only appended, never removed, and id 0 is the
// window.
struct Page {
    // The defaults make `{}` a plain group with no value, frame or children.
    struct NodeFacts {
        std::string role = "AXGroup";
        std::optional<std::string> value = {};
        std::optional<appkit::Rect> frame = {};
        std::vector<uint64_t> children = {};
    };
    std::vector<NodeFacts> nodes{NodeFacts{"AXWindow"}};

    uint64_t add(uint64_t parent, NodeFacts facts) {
        nodes.push_back(std::move(facts));
        // The parent is looked up by index after the push_back, because a reference taken before
        // it could dangle once the vector grows.
        nodes[parent].children.push_back(nodes.size() - 1);
        return nodes.size() - 1;
    }
    uint64_t text(uint64_t parent, std::string value) {
        NodeFacts facts{"AXStaticText"};
        facts.value = std::move(value);
        return add(parent, std::move(facts));
    }
};

Page forumPage(size_t nodes) {
    Page page;
    const uint64_t web = page.add(0, {"AXWebArea"});
    // The frames put the dock to the right of the column, from x = 820 against the column's end at
    // 800. No other node has a frame.
    const uint64_t column = page.add(web, {"AXGroup", std::nullopt, appkit::Rect{{0, 0}, {800, 20000}}, {}});
    const uint64_t dock = page.add(web, {"AXGroup", std::nullopt, appkit::Rect{{820, 0}, {200, 900}}, {}});
    for (int i = 0; i < 20; ++i) page.text(dock, "Trending topic number " + std::to_string(i) + " today");
    const uint64_t list = page.add(column, {"AXList"});
    // Window, web area, column, dock, its 20 texts and the list make 25 nodes, and each post adds
    // 12: the item, 2 for the meta row, 6 for the body and 3 for the chips. For 20,000 nodes the
    // loop stops after 1,664 posts at 19,993, and 7 empty groups in the dock fill the rest, so the
    // count is exact.
    for (int post = 0; page.nodes.size() + 13 <= nodes; ++post) {
        const uint64_t item = page.add(list, {});
        page.text(page.add(item, {}), "Member " + std::to_string(post) + " #" + std::to_string(50000 + post) + " 14:03");
        const uint64_t body = page.add(item, {});
        for (int line = 0; line < 5; ++line)
            page.text(body, "Line " + std::to_string(line) + " of post " + std::to_string(post) +
                                " says something worth reading aloud.");
        const uint64_t chips = page.add(item, {});
        page.text(chips, "Branch: main/post" + std::to_string(post));
        page.text(chips, "Copy");
    }
    while (page.nodes.size() < nodes) page.add(dock, {});
    return page;
}

quendra::ReadAloud::Tree treeOf(const Page& page) {
    // Holds the page by reference, and the callbacks below carry copies of this lambda, so the
    // page must outlive the tree.
    const auto facts = [&page](const Node& node) -> const Page::NodeFacts& { return page.nodes[node.id()]; };
    // The callbacks are matched by position alone. Several have the same signature, so two swapped
    // ones would still compile.
    return {
        [facts](const Node& n) { return facts(n).role; },
        [](const Node&) { return std::optional<std::string>(); },
        [facts](const Node& n) { return facts(n).value; },
        [](const Node&) { return std::optional<std::string>(); },
        [facts](const Node& n) {
            // Each call builds a new vector, and that cost is part of the measured time. The 9
            // matches the root node handed to pickReply.
            std::vector<Node> children;
            for (uint64_t id : facts(n).children) children.emplace_back(9, id);
            return children;
        },
        [](const Node& a, const Node& b) { return a == b; },
        [facts](const Node& n) { return facts(n).frame; },
        [](const Node&) { return std::vector<std::string>(); },
    };
}

void BM_PickReplyIn20000Elements(benchmark::State& state) {
    // Page and tree are built once, outside the timed loop.
    const Page page = forumPage(20000);
    const auto tree = treeOf(page);
    for (auto _ : state) {
        auto picked = quendra::ReadAloud::pickReply(Node(9, 0), std::nullopt, tree);
        if (!picked) state.SkipWithError("no reply picked");
        benchmark::DoNotOptimize(picked);
    }
    state.counters["elements"] = double(page.nodes.size());
}
BENCHMARK(BM_PickReplyIn20000Elements)->Unit(benchmark::kMillisecond);

}  // namespace
