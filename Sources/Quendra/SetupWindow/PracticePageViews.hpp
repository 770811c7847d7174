#pragma once
// The bodies of the setup window's start-and-stop, sending, wake and done pages over the
// window's model (Qt 6 Widgets), rebuilt by the window at every change. The practice editor and
// fields are the window's own (`PracticeInputs`), kept across those rebuilds.
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace quendra {

class OnboardingModel;

struct PracticeInputs {
    QPlainTextEdit* startStop = nullptr;
    QLineEdit* chat = nullptr;
    QLineEdit* wake = nullptr;
};

void startStopPage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout);
void sendingPage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout);
void wakePage(OnboardingModel& model, PracticeInputs& inputs, QVBoxLayout* layout);
void donePage(OnboardingModel& model, QVBoxLayout* layout);

}  // namespace quendra
