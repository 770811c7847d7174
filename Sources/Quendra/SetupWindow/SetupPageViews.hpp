#pragma once
// The bodies of the setup pages over the window's model: welcome, the speech model, the
// microphone and accessibility here, the practice and done pages in PracticePageViews.
#include <QWidget>

namespace quendra {

class OnboardingModel;
struct PracticeInputs;

// The body of the model's page, rebuilt by the window at every change.
QWidget* makeSetupPageBody(OnboardingModel& model, PracticeInputs& inputs, QWidget* parent);

}  // namespace quendra
