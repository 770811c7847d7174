#include "Sources/Quendra/ReadAloud/ReplyPicker.hpp"

#include <algorithm>
#include <set>

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/ReplyLines.hpp"

namespace quendra::ReadAloud {
namespace {

constexpr size_t kMostNodes = 19'999;
constexpr size_t kDeepestPath = 79;
constexpr size_t kShortestMessage = 20;
constexpr size_t kLongestMessage = 4000;
constexpr size_t kMostMessageLeaves = 80;
constexpr size_t kMostColumnPasses = 40;

const std::set<std::string, std::less<>>& skippedRoles() {
    static const std::set<std::string, std::less<>> roles{
        "AXToolbar",   "AXTabGroup",    "AXMenuBar",  "AXMenu",     "AXButton",      "AXRadioButton",
        "AXPopUpButton", "AXMenuButton", "AXTextField", "AXComboBox", "AXSearchField"};
    return roles;
}

const std::set<std::string, std::less<>>& skippedLandmarks() {
    static const std::set<std::string, std::less<>> landmarks{"AXLandmarkContentInfo", "AXLandmarkBanner",
                                                              "AXLandmarkNavigation"};
    return landmarks;
}

bool isListRole(std::string_view role) { return role == "AXList" || role == "AXOutline" || role == "AXTable"; }

const naturallanguage::Regex& replyHeaderPattern() {
    static const naturallanguage::Regex compiled = *naturallanguage::Regex::compile(
        R"(#\d+|\b\d{1,2}:\d{2}\b|\breplying to\b|\b\d{1,2}/\d{1,2}\b)", naturallanguage::Regex::caseInsensitive);
    return compiled;
}

size_t length(std::string_view text) { return unicode::characterCount(text); }

std::string joinedTexts(const std::vector<Leaf>& leaves) {
    std::string joined;
    for (size_t i = 0; i < leaves.size(); ++i) joined += (i == 0 ? "" : " ") + leaves[i].text;
    return joined;
}

size_t totalLength(const std::vector<Leaf>& leaves) {
    size_t total = 0;
    for (const auto& leaf : leaves) total += length(leaf.text);
    return total;
}

bool pathHolds(const Leaf& leaf, const Node& node, const Tree& tree) {
    return std::any_of(leaf.path.begin(), leaf.path.end(), [&](const Node& step) { return tree.same(step, node); });
}

std::optional<size_t> indexInPath(const Leaf& leaf, const Node& node, const Tree& tree) {
    for (size_t i = 0; i < leaf.path.size(); ++i)
        if (tree.same(leaf.path[i], node)) return i;
    return std::nullopt;
}

std::vector<Leaf> leavesUnder(const std::vector<Leaf>& leaves, const Node& node, const Tree& tree) {
    std::vector<Leaf> under;
    for (const auto& leaf : leaves)
        if (pathHolds(leaf, node, tree)) under.push_back(leaf);
    return under;
}

struct Walk {
    Walk(const Tree& tree, const std::optional<Node>& composer) : tree(tree), composer(composer) {}
    const Tree& tree;
    const std::optional<Node>& composer;
    size_t visited = 0;
    std::vector<Node> webAreas, labelledLists;
    std::vector<std::pair<std::string, Node>> textAreas;
    std::vector<Leaf> leaves;

    void visit(const Node& node, std::vector<Node>& path) {
        if (++visited > kMostNodes || path.size() > kDeepestPath) return;
        if (composer && tree.same(node, *composer)) return;
        const std::string role = tree.role(node);
        if (skippedRoles().count(role)) return;
        if (role == "AXGroup") {
            auto subrole = tree.subrole(node);
            if (subrole && skippedLandmarks().count(*subrole)) return;
        }
        if (role == "AXWebArea") webAreas.push_back(node);
        if (isListRole(role)) {
            auto label = tree.label(node);
            const std::string lower = label ? unicode::lowercased(*label) : "";
            if (lower.find("message") != std::string::npos || lower.find("conversation") != std::string::npos ||
                lower.find("chat") != std::string::npos)
                labelledLists.push_back(node);
        }
        if (role == "AXTextArea") {
            auto value = tree.value(node);
            if (value && containsLetter(*value)) textAreas.emplace_back(*value, node);
            return;
        }
        if (role == "AXStaticText" && path.size() >= 2) {
            auto value = tree.value(node);
            if (value && containsLetter(*value)) {
                Leaf leaf{*value, path};
                leaf.path.push_back(node);
                leaves.push_back(std::move(leaf));
            }
        }
        path.push_back(node);
        for (const Node& child : tree.children(node)) visit(child, path);
        path.pop_back();
    }
};

std::optional<PickedReply> fromTextArea(const Walk& walk) {
    if (walk.textAreas.empty()) return std::nullopt;
    const auto* longest = &walk.textAreas.front();
    for (const auto& area : walk.textAreas)
        if (length(area.first) > length(longest->first)) longest = &area;
    if (length(longest->first) < totalLength(walk.leaves)) return std::nullopt;
    return PickedReply{clippedReplyText(longest->first), longest->second, ReplyKind::area};
}

// The last item of `list` whose texts reach `minimum` characters, read as one message.
std::optional<PickedReply> fromListItems(const std::vector<Leaf>& leaves, const Node& list, size_t minimum,
                                         ReplyKind kind, const Tree& tree) {
    const auto items = tree.children(list);
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        const auto gathered = leavesUnder(leaves, *item, tree);
        if (gathered.empty() || length(joinedTexts(gathered)) < minimum) continue;
        const size_t depth = indexInPath(gathered.front(), *item, tree).value_or(0);
        return PickedReply{replyText(gathered, depth, tree), list, kind};
    }
    return std::nullopt;
}

std::optional<PickedReply> lastLongText(const std::vector<Leaf>& candidates, const Tree& tree) {
    auto leaf = std::find_if(candidates.rbegin(), candidates.rend(),
                             [](const Leaf& l) { return length(l.text) >= kShortestMessage; });
    if (leaf == candidates.rend()) return std::nullopt;
    if (length(leaf->text) > kLongestMessage) return PickedReply{clippedReplyText(leaf->text), std::nullopt, ReplyKind::message};

    std::optional<size_t> accepted;
    std::vector<Leaf> message;
    for (size_t index = leaf->path.size() >= 2 ? leaf->path.size() - 2 : 0; index >= 1; --index) {
        std::vector<Leaf> gathered;
        for (const auto& other : candidates)
            if (other.path.size() > index && tree.same(other.path[index], leaf->path[index])) gathered.push_back(other);
        if (length(joinedTexts(gathered)) > kLongestMessage || gathered.size() > kMostMessageLeaves) break;
        accepted = index;
        message = std::move(gathered);
    }
    if (!accepted) return PickedReply{leaf->text, std::nullopt, ReplyKind::message};
    return PickedReply{replyText(message, *accepted, tree), leaf->path[*accepted - 1], ReplyKind::message};
}

struct Group {
    Node node;
    std::vector<Leaf> leaves;
    size_t total = 0;
};

std::vector<Group> groupsAt(const std::vector<Leaf>& leaves, size_t index, const Tree& tree) {
    std::vector<Group> groups;
    for (const auto& leaf : leaves) {
        if (leaf.path.size() <= index) continue;
        if (groups.empty() || !tree.same(groups.back().node, leaf.path[index])) groups.push_back({leaf.path[index], {}, 0});
        groups.back().leaves.push_back(leaf);
        groups.back().total += length(leaf.text);
    }
    return groups;
}

}  // namespace

const char* replyKindName(ReplyKind kind) {
    switch (kind) {
    case ReplyKind::area: return "area";
    case ReplyKind::labelledList: return "labelledList";
    case ReplyKind::columnList: return "columnList";
    case ReplyKind::message: return "message";
    }
    return "message";
}

bool hasClass(const Node& node, std::string_view word, const Tree& tree) {
    for (const auto& name : tree.classes(node))
        if (name.find(word) != std::string::npos) return true;
    return false;
}

std::optional<MainColumn> mainColumn(const std::vector<Leaf>& leaves, size_t depth, const Tree& tree) {
    std::vector<Leaf> current = leaves;
    bool narrowed = false;
    for (size_t pass = 0; pass < kMostColumnPasses; ++pass, ++depth) {
        std::vector<Group> groups;
        for (auto& group : groupsAt(current, depth + 1, tree))
            if (group.total >= kShortestMessage) groups.push_back(std::move(group));
        if (groups.empty()) break;
        if (groups.size() >= 2) {
            const Group* biggest = &groups.front();
            for (const auto& group : groups)
                if (group.total > biggest->total) biggest = &group;
            const auto frame = tree.frame(biggest->node);
            if (!frame || frame->size.width <= 0) break;
            const appkit::Rect column = *frame;
            const size_t before = groups.size();
            std::erase_if(groups, [&](const Group& group) {
                const auto other = tree.frame(group.node);
                if (!other) return false;
                const double overlap = std::min(other->maxX(), column.maxX()) - std::max(other->minX(), column.minX());
                return !(overlap > 0.2 * std::min(other->size.width, column.size.width));
            });
            narrowed = narrowed || groups.size() != before;
        }
        if (groups.size() == 1) {
            current = std::move(groups.front().leaves);
            continue;
        }
        if (!narrowed) return std::nullopt;
        size_t all = 0;
        for (const auto& group : groups) all += group.total;
        for (const auto& group : groups)
            if (isListRole(tree.role(group.node)) && group.total * 5 >= all * 4) return MainColumn{group.leaves, group.node};
        MainColumn column;
        for (const auto& group : groups) column.leaves.insert(column.leaves.end(), group.leaves.begin(), group.leaves.end());
        return column;
    }
    if (!narrowed) return std::nullopt;
    return MainColumn{current, std::nullopt};
}

std::string replyText(const std::vector<Leaf>& leaves, size_t depth, const Tree& tree) {
    const std::string fallback = joinedTexts(leaves);
    if (leaves.empty()) return fallback;

    size_t k = depth;
    const auto singleWrapper = [&](size_t at) {
        for (const auto& leaf : leaves)
            if (leaf.path.size() <= at + 2 || !tree.same(leaf.path[at + 1], leaves.front().path[at + 1])) return false;
        return true;
    };
    while (singleWrapper(k)) ++k;
    const size_t split = k + 1;
    for (const auto& leaf : leaves)
        if (leaf.path.size() <= split) return fallback;

    const auto rows = groupsAt(leaves, split, tree);
    struct Line {
        std::string text;
        size_t row;
    };
    std::vector<Line> lines;
    for (size_t row = 0; row < rows.size(); ++row)
        for (const auto& leaf : rows[row].leaves) lines.push_back({leaf.text, row});

    // Trailing chips ("Branch: main"), with short labels between them, go.
    std::optional<size_t> cut;
    for (size_t i = lines.size(); i-- > 1;) {
        if (isChipLine(lines[i].text, tree.classes(rows[lines[i].row].node))) cut = i;
        else if (!isShortLabel(lines[i].text)) break;
    }
    if (cut) lines.resize(*cut);

    // Header rows (a sender and a time, a meta line) above the body go.
    const auto rowText = [&](size_t row) {
        std::string joined;
        bool first = true;
        for (const auto& line : lines)
            if (line.row == row) {
                joined += (first ? "" : " ") + line.text;
                first = false;
            }
        return joined;
    };
    const auto rowHasTexts = [&](size_t row) {
        return std::any_of(lines.begin(), lines.end(), [&](const Line& line) { return line.row == row; });
    };
    std::optional<size_t> lastHeader;
    for (size_t row = 0; row + 1 < rows.size() && rowHasTexts(row) && rowHasTexts(row + 1); ++row) {
        const std::string text = rowText(row);
        const bool marked = replyHeaderPattern().search(text) || hasClass(rows[row].node, "meta", tree);
        if (!isNotSentence(text, marked)) break;
        if (marked) lastHeader = row;
    }
    if (lastHeader) std::erase_if(lines, [&](const Line& line) { return line.row <= *lastHeader; });

    std::string result;
    for (size_t i = 0; i < lines.size(); ++i) result += (i == 0 ? "" : " ") + lines[i].text;
    return result.empty() ? fallback : result;
}

std::optional<PickedReply> pickReply(const Node& window, const std::optional<Node>& composer, const Tree& tree) {
    Walk walk(tree, composer);
    std::vector<Node> path;
    walk.visit(window, path);

    if (auto area = fromTextArea(walk)) return area;
    if (!walk.labelledLists.empty())
        if (auto item = fromListItems(walk.leaves, walk.labelledLists.back(), kShortestMessage, ReplyKind::labelledList, tree))
            return item;

    std::vector<Leaf> candidates = walk.leaves;
    if (!walk.webAreas.empty()) {
        const Node& webArea = walk.webAreas.back();
        candidates = leavesUnder(walk.leaves, webArea, tree);
        if (!candidates.empty()) {
            const size_t depth = indexInPath(candidates.front(), webArea, tree).value_or(0);
            if (auto column = mainColumn(candidates, depth, tree)) {
                if (column->list) {
                    if (auto item = fromListItems(column->leaves, *column->list, kShortestMessage, ReplyKind::columnList, tree))
                        return item;
                }
                candidates = std::move(column->leaves);
            }
        }
    }
    return lastLongText(candidates, tree);
}

}  // namespace quendra::ReadAloud
