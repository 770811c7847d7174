/*
 * Turns a run into its ordered list of pages and answers questions about a page's place in such a
 * list. setupPages builds the list; the step label, the neighbouring pages and the main button's
 * title take it as an argument instead of building it again. Callers should therefore pass the
 * same list to all of them, or the numbers and the navigation will disagree.
 */
#include "Sources/Quendra/SetupWindow/SetupPages.hpp"

#include <algorithm>

namespace quendra {

std::vector<SetupPage> setupPages(SetupFlow flow, bool accessibilityGranted) {
    using P = SetupPage;
    switch (flow) {
    case SetupFlow::setup: {
        std::vector<P> pages{P::welcome, P::model, P::microphone, P::accessibility,
                             P::startStop, P::sending, P::wake, P::done};
        // Removing the page also renumbers the rest: startStop goes from step 5 of 8 to step 4 of
        // 7.
        if (accessibilityGranted) std::erase(pages, P::accessibility);
        return pages;
    }
    case SetupFlow::tour: return {P::sending, P::wake};
    case SetupFlow::tips: return {P::startStop, P::sending, P::wake, P::done};
    }
    return {};
}

size_t stepIndex(const std::vector<SetupPage>& pages, SetupPage page) {
    const auto found = std::find(pages.begin(), pages.end(), page);
    return found == pages.end() ? 0 : static_cast<size_t>(found - pages.begin());
}

std::string stepLabel(SetupFlow flow, const std::vector<SetupPage>& pages, SetupPage page) {
    const char* prefix = flow == SetupFlow::setup ? "Step " : flow == SetupFlow::tour ? "Quick tour " : "Tips ";
    // The index counts from 0 and the label from 1, so sending in the tips run has index 1 and
    // reads "Tips 2 of 4".
    return prefix + std::to_string(stepIndex(pages, page) + 1) + " of " + std::to_string(pages.size());
}

std::optional<SetupPage> pageBefore(const std::vector<SetupPage>& pages, SetupPage page) {
    const auto found = std::find(pages.begin(), pages.end(), page);
    if (found == pages.end() || found == pages.begin()) return std::nullopt;
    return *(found - 1);
}

std::optional<SetupPage> pageAfter(const std::vector<SetupPage>& pages, SetupPage page) {
    const auto found = std::find(pages.begin(), pages.end(), page);
    // The order matters: the end iterator must be ruled out before 1 is added to it.
    if (found == pages.end() || found + 1 == pages.end()) return std::nullopt;
    return *(found + 1);
}

std::string windowTitle(SetupFlow flow) {
    switch (flow) {
    case SetupFlow::setup: return "Set Up Quendra";
    case SetupFlow::tour: return "Quick Tour";
    case SetupFlow::tips: return "Quick Start";
    }
    return "Set Up Quendra";
}

std::string mainButtonTitle(SetupFlow flow, const std::vector<SetupPage>& pages, SetupPage page) {
    // Checked first, so the welcome page keeps this title wherever it stands in the list.
    if (page == SetupPage::welcome) return "Get Started";
    // back() is undefined on an empty vector, hence the check before it; an empty list gives
    // "Next".
    const bool last = !pages.empty() && pages.back() == page;
    if (!last) return "Next";
    return flow == SetupFlow::setup ? "Done" : "Finish";
}

bool isPracticePage(SetupPage page) {
    return page == SetupPage::startStop || page == SetupPage::sending || page == SetupPage::wake;
}

}  // namespace quendra
