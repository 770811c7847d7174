#pragma once
// The bodies of the setup pages over the window's model: welcome, the speech model, the
// microphone and accessibility. The practice and done pages have no body of their own yet.
#include <QWidget>

namespace quendra {

class OnboardingModel;

// The body of the model's page, rebuilt by the window at every change.
QWidget* makeSetupPageBody(OnboardingModel& model, QWidget* parent);

}  // namespace quendra
