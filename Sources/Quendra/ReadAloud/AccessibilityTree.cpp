/*
 * Turns attribute reads from the accessibility service into optional or empty results, and bundles
 * them as the functions of a Tree. Each reader checks the error, then that a value is present,
 * then that it has the expected type, before it dereferences anything. Callers cannot tell a
 * failed read from a missing attribute.
 */
#include "Sources/Quendra/ReadAloud/AccessibilityTree.hpp"

namespace quendra::ReadAloud {

namespace Attribute = accessibility::Attribute;

std::optional<accessibility::Element> axElement(accessibility::AccessibilityService& service, const Node& node,
                                                const std::string& attribute) {
    auto result = service.copyAttributeValue(node, attribute);
    if (result.error != accessibility::AXError::success || !result.value || !result.value->element()) return std::nullopt;
    return *result.value->element();
}

std::optional<std::string> axString(accessibility::AccessibilityService& service, const Node& node,
                                    const std::string& attribute) {
    auto result = service.copyAttributeValue(node, attribute);
    if (result.error != accessibility::AXError::success || !result.value || !result.value->text()) return std::nullopt;
    return *result.value->text();
}

// An element without children and one whose children could not be read both give an empty list, so
// a walk simply ends there.
std::vector<Node> axChildren(accessibility::AccessibilityService& service, const Node& node) {
    auto result = service.copyAttributeValue(node, Attribute::children);
    if (result.error != accessibility::AXError::success || !result.value || !result.value->elements()) return {};
    return *result.value->elements();
}

// Position and size are separate attributes and both must be read; one alone gives no frame rather
// than a rectangle with a zero part.
std::optional<appkit::Rect> axFrame(accessibility::AccessibilityService& service, const Node& node) {
    auto position = service.copyAttributeValue(node, Attribute::position);
    auto size = service.copyAttributeValue(node, Attribute::size);
    if (position.error != accessibility::AXError::success || size.error != accessibility::AXError::success ||
        !position.value || !size.value || !position.value->point() || !size.value->size())
        return std::nullopt;
    return appkit::Rect{*position.value->point(), *size.value->size()};
}

Tree accessibilityTree(accessibility::AccessibilityService& service) {
    // The functions below keep this pointer, so the service must outlive the Tree and its copies.
    // Nothing is cached: each call asks the service again.
    accessibility::AccessibilityService* ax = &service;
    // The functions are matched to Tree's members by position, so their order must follow its
    // declaration. A missing role becomes an empty string, while subrole, value and description
    // stay optional.
    return Tree{
        [ax](const Node& n) { return axString(*ax, n, Attribute::role).value_or(""); },
        [ax](const Node& n) { return axString(*ax, n, Attribute::subrole); },
        [ax](const Node& n) { return axString(*ax, n, Attribute::value); },
        [ax](const Node& n) { return axString(*ax, n, Attribute::description); },
        [ax](const Node& n) { return axChildren(*ax, n); },
        [](const Node& a, const Node& b) { return a == b; },
        [ax](const Node& n) { return axFrame(*ax, n); },
        [ax](const Node& n) {
            auto result = ax->copyAttributeValue(n, Attribute::domClassList);
            if (result.error != accessibility::AXError::success || !result.value || !result.value->strings())
                return std::vector<std::string>{};
            return *result.value->strings();
        },
    };
}

}  // namespace quendra::ReadAloud
