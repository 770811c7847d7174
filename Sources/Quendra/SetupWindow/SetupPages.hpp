#pragma once
// The setup window's runs and pages: the eight-page first-run setup, the two-page tour of the
// phrases and the "Quick Start" tips; each run's fixed page list, the step label above every
// page and the titles of its window and main button. Plain values.
#include <optional>
#include <string>
#include <vector>

namespace quendra {

enum class SetupPage { welcome, model, microphone, accessibility, startStop, sending, wake, done };
enum class SetupFlow { setup, tour, tips };

// The run's pages; without accessibility when it is already granted (setup only has that page).
std::vector<SetupPage> setupPages(SetupFlow flow, bool accessibilityGranted);
// "Step 2 of 8", "Quick tour 1 of 2", "Tips 1 of 4"; a page not in the list counts as the first.
std::string stepLabel(SetupFlow flow, const std::vector<SetupPage>& pages, SetupPage page);
// The position in the list (0 when missing).
size_t stepIndex(const std::vector<SetupPage>& pages, SetupPage page);
// The page before (none for the first or a missing one) and after (none for the last).
std::optional<SetupPage> pageBefore(const std::vector<SetupPage>& pages, SetupPage page);
std::optional<SetupPage> pageAfter(const std::vector<SetupPage>& pages, SetupPage page);
// "Set Up Quendra", "Quick Tour", "Quick Start".
std::string windowTitle(SetupFlow flow);
// "Get Started" on the welcome page, "Next" before the last, then "Done" (setup) or "Finish".
std::string mainButtonTitle(SetupFlow flow, const std::vector<SetupPage>& pages, SetupPage page);
// The three practice pages, which offer Skip and leave Return to their practice boxes.
bool isPracticePage(SetupPage page);

}  // namespace quendra
