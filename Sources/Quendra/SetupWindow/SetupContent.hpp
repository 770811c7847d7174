#pragma once
// The setup window's content over one run's model (Qt 6 Widgets): the page area (the step bar
// and the page body) and the footer (Back, the model status line, the settings button, Skip and
// the main button). It is rebuilt on the next event-loop turn after a change of the model; the
// practice editor and fields live as long as the content, so the keyboard focus and the words in
// them survive the rebuilds. The window shows it; the preview renderer draws it.
#include <QWidget>

#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/SetupWindow/PracticePageViews.hpp"
#include "Sources/Quendra/SetupWindow/SetupPractice.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

class QPushButton;

namespace quendra {

class OnboardingModel;

class SetupContent final : public QWidget {
public:
    explicit SetupContent(OnboardingModel& model, QWidget* parent = nullptr);
    ~SetupContent() override;

    void rebuild();
    const PracticeInputs& inputs() const { return inputs_; }

private:
    QPushButton* button(const std::string& title, std::function<void()> action);
    void focus(PracticeField field);

    OnboardingModel& model_;
    PracticeInputs inputs_;
    QWidget* parking_ = nullptr;  // holds the practice inputs between rebuilds
    std::vector<foundation::Subscription> subscriptions_;
    RedrawSoon redrawSoon_{this, [this] { rebuild(); }};
};

}  // namespace quendra
