#pragma once
// Finds the newest reply in a window's element tree: a text area holding everything (a terminal),
// else the last item of a list labelled as messages, else the main column of a web page, else the
// last long text grown to the message around it; header rows and trailing chips left out. Written
// over a view of the tree (`Tree`), so fixtures run the same rules as accessibility elements.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/AppKit/Geometry.hpp"

namespace quendra::ReadAloud {

using Node = accessibility::Element;

struct Tree {
    std::function<std::string(const Node&)> role;  // empty when missing
    std::function<std::optional<std::string>(const Node&)> subrole;
    std::function<std::optional<std::string>(const Node&)> value;
    std::function<std::optional<std::string>(const Node&)> label;
    std::function<std::vector<Node>(const Node&)> children;
    std::function<bool(const Node&, const Node&)> same;
    std::function<std::optional<appkit::Rect>(const Node&)> frame;
    std::function<std::vector<std::string>(const Node&)> classes;
};

// A text of the tree with the nodes from the window (first) down to its own element (last).
struct Leaf {
    std::string text;
    std::vector<Node> path;
};

enum class ReplyKind { area, labelledList, columnList, message };
const char* replyKindName(ReplyKind kind);

struct PickedReply {
    std::string text;
    std::optional<Node> node;  // where the text was taken from
    ReplyKind kind = ReplyKind::message;
};

// `composer`: the field the user types into, never read.
std::optional<PickedReply> pickReply(const Node& window, const std::optional<Node>& composer, const Tree& tree);

struct MainColumn {
    std::vector<Leaf> leaves;
    std::optional<Node> list;
};
// The column of a web page's leaves that holds the content, narrowed by the frames of the groups
// beside it; `depth`: the web area's index in the leaves' paths.
std::optional<MainColumn> mainColumn(const std::vector<Leaf>& leaves, size_t depth, const Tree& tree);
// The text of one message without its header rows and trailing chips; `depth`: the index of the
// message's container in the leaves' paths.
std::string replyText(const std::vector<Leaf>& leaves, size_t depth, const Tree& tree);
bool hasClass(const Node& node, std::string_view word, const Tree& tree);

}  // namespace quendra::ReadAloud
