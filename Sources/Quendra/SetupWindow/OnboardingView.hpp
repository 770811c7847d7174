#pragma once
// Opening the setup window. The application installs the services once at launch; then
// `openWindow` opens the one window of the run for a flow: a visible window of the same flow is
// only brought forward, anything else gets a fresh run (the earlier one's progress is dropped).
// "Set Up Quendra", "Quick Tour" or "Quick Start"; 580 by 520, centred, not resizable; while it
// is open `Settings::setupOpen` is true; closing it ends the run without finishing it. Without
// installed services nothing opens. Qt stays out of this header. Main loop only.
#include <optional>

#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"

class QWidget;

namespace quendra::OnboardingView {

void install(OnboardingModel::Services services);
void uninstall();  // closes the window and forgets the services
bool installed();

// The flow the launch opens: setup while the user has not finished it (`onboarded` unset).
std::optional<SetupFlow> launchFlow(const Settings& settings);

void openWindow(SetupFlow flow);

// The window and its model while one exists (tests).
QWidget* window();
OnboardingModel* model();

}  // namespace quendra::OnboardingView
