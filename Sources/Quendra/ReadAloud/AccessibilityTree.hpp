#pragma once
// The reply picker's view of real accessibility elements: roles, values, descriptions, children,
// frames (from AXPosition and AXSize) and DOM classes, each missing or of another type read as
// nothing. Every read is a blocking call into the element's app.
#include <optional>
#include <string>
#include <vector>

#include "Sources/Quendra/ReadAloud/ReplyPicker.hpp"

namespace quendra::ReadAloud {

std::optional<accessibility::Element> axElement(accessibility::AccessibilityService& service, const Node& node,
                                                const std::string& attribute);
std::optional<std::string> axString(accessibility::AccessibilityService& service, const Node& node,
                                    const std::string& attribute);
std::vector<Node> axChildren(accessibility::AccessibilityService& service, const Node& node);
std::optional<appkit::Rect> axFrame(accessibility::AccessibilityService& service, const Node& node);

Tree accessibilityTree(accessibility::AccessibilityService& service);

}  // namespace quendra::ReadAloud
