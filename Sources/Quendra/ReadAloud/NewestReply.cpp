/*
 * Tries to pick a reply from the app's window in stages, each slower than the last: at once, after
 * a short sleep, then repeatedly while the enhanced interface settles. newestReply drives the
 * stages, and each try runs pickReplyInApp afresh, so a window that changes between tries is
 * looked up again. Only when all tries fail is the window walked a second time to count its
 * elements for the status text. The status is the one member guarded by the lock, which is held
 * just to copy or replace it, never during calls into the app.
 */
#include "Sources/Quendra/ReadAloud/NewestReply.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/ReadAloud/AccessibilityTree.hpp"

namespace quendra::ReadAloud {
namespace {

namespace Attribute = accessibility::Attribute;
using accessibility::AXError::success;

constexpr size_t kMostComposerCharacters = 500;
// The walk stops at the 5000th element, so a window of 4999 is reported exactly and one of 5000
// already reads "5000+".
constexpr size_t kMostCountedNodes = 4999;
constexpr size_t kDeepestCounted = 80;

std::optional<Node> windowOf(accessibility::AccessibilityService& service, const Node& application) {
    if (auto focused = axElement(service, application, Attribute::focusedWindow)) return focused;
    return axElement(service, application, Attribute::mainWindow);
}

struct Census {
    size_t nodes = 0, webAreas = 0;
};

// Walks depth first and adds to one shared census, so the element limit holds for the whole window
// and not per branch. The root has depth 0, so elements at depth 80 and below are left out. The
// second check keeps the element that passes the limit from costing further role and children
// queries.
void count(accessibility::AccessibilityService& service, const Node& node, size_t depth, Census& census) {
    if (census.nodes > kMostCountedNodes || depth >= kDeepestCounted) return;
    ++census.nodes;
    if (census.nodes > kMostCountedNodes) return;
    if (axString(service, node, Attribute::role) == std::optional<std::string>("AXWebArea")) ++census.webAreas;
    for (const Node& child : axChildren(service, node)) count(service, child, depth + 1, census);
}

}  // namespace

std::optional<PickedReply> pickReplyInApp(accessibility::AccessibilityService& service, const Node& application) {
    auto window = windowOf(service, application);
    if (!window) return std::nullopt;
    std::optional<Node> composer = axElement(service, application, Attribute::focusedUIElement);
    if (composer) {
        auto value = axString(service, *composer, Attribute::value);
        // A text area whose value cannot be read still counts as the composer. An element without
        // a role does not, since an empty optional never equals "AXTextArea".
        const bool typing = axString(service, *composer, Attribute::role) == std::optional<std::string>("AXTextArea") &&
                            (!value || unicode::characterCount(*value) <= kMostComposerCharacters);
        if (!typing) composer.reset();
    }
    return pickReply(*window, composer, accessibilityTree(service));
}

std::string noReplyReason(accessibility::AccessibilityService& service, const Node& application, int32_t manualResult,
                          const EnhancedAccessibility::Result& enhanced) {
    const std::string manual =
        std::string("the app's own accessibility switch ") +
        (manualResult == success ? std::string("set") : "refused (error " + std::to_string(manualResult) + ")") +
        ", " + EnhancedAccessibility::describe(enhanced);
    auto window = windowOf(service, application);
    if (!window) return "no window (focused or main); " + manual;
    Census census;
    count(service, *window, 0, census);
    const std::string nodes = census.nodes > kMostCountedNodes ? "5000+" : std::to_string(census.nodes);
    return "window has " + nodes + " elements, " + std::to_string(census.webAreas) + " web areas, no reply picked; " +
           manual;
}

std::optional<std::string> NewestReply::newestReply(int32_t pid) {
    auto& ax = d_.accessibility;
    const Node application = ax.applicationElement(pid);
    ax.setMessagingTimeout(application, 0.25f);
    // The result decides nothing here; it is kept for the status in case no reply is found.
    const int32_t manual = ax.setAttributeValue(application, Attribute::manualAccessibility, accessibility::Value{true});

    auto picked = pickReplyInApp(ax, application);
    if (!picked) {
        d_.sleep(0.3);
        picked = pickReplyInApp(ax, application);
    }
    EnhancedAccessibility::Result enhanced;
    if (!picked) {
        // Taken before enable, so the time that call needs is part of the settling wait. Any
        // result other than justTurnedOn gets no further tries.
        const double start = d_.now();
        enhanced = d_.enhanced.enable(pid, start);
        if (enhanced.value == EnhancedAccessibility::Result::Case::justTurnedOn)
            while (!picked && d_.now() < start + enhanced.wait) {
                d_.sleep(0.1);
                picked = pickReplyInApp(ax, application);
            }
    }
    if (picked) {
        setStatus("");
        return picked->text;
    }
    // The counts come from this later walk, so they can differ from what the last try saw.
    setStatus(noReplyReason(ax, application, manual, enhanced));
    return std::nullopt;
}

std::optional<TextToRead> NewestReply::latestReplyLine(const appkit::Workspace& workspace) {
    auto front = workspace.frontmostApplication();
    if (!front) {
        setStatus("no front app");
        return std::nullopt;
    }
    auto text = newestReply(front->processIdentifier);
    if (!text) return std::nullopt;
    return TextToRead{*text, "latest reply in " + front->localizedName.value_or("?")};
}

std::string NewestReply::lastStatus() const {
    std::lock_guard guard(lock_);
    return status_;
}

void NewestReply::setStatus(std::string status) {
    std::lock_guard guard(lock_);
    status_ = std::move(status);
}

}  // namespace quendra::ReadAloud
