#pragma once
// The guided one-minute practice of one voice command, shown over the Voice Commands page:
// Watch (what happens), Your turn (real dictations, each graded as it is heard) and Done (switch
// the command on). While it is on screen `Settings::practicing` holds the command, so the rest of
// the application treats it as switched on; hiding it, by any means, clears that again.
#include "Platform/Foundation/NotificationCenter.hpp"
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Commands/PracticeTexts.hpp"
#include "Sources/Quendra/Commands/PracticeTry.hpp"
#include "Sources/Quendra/SettingsWindow/RedrawSoon.hpp"

#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;
class QHBoxLayout;

namespace quendra {

class MicRouter;
class PowerStatusLine;
class Settings;

class PracticeSheet final : public QDialog {
public:
    // `close` tells the opener the user is done; dictations are heard on `center`; the router
    // (optional) tells the wake practice which microphone listens.
    PracticeSheet(VoiceCommand command, Settings& settings, foundation::NotificationCenter& center, MicRouter* router,
                  std::function<void()> close, QWidget* parent = nullptr);
    ~PracticeSheet() override;

    int step() const { return step_; }
    int wins() const { return wins_; }
    const std::optional<PracticeTry::Verdict>& feedback() const { return feedback_; }
    const std::vector<std::string>& messages() const { return messages_; }
    // The wake practice's listening line on the Your turn step, else none.
    PowerStatusLine* powerLine() const { return powerLine_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void heard(const foundation::Notification& notification);
    void goTo(int step);
    void closeSheet();
    void redraw();
    QWidget* watchStep();
    QWidget* yourTurnStep();
    QWidget* doneStep();
    void addFooter();
    void showPowerLine();

    VoiceCommand command_;
    Settings& settings_;
    MicRouter* router_;
    std::function<void()> close_;
    PracticeTexts texts_;
    int step_ = 1;
    int wins_ = 0;
    std::optional<PracticeTry> last_;
    std::optional<PracticeTry::Verdict> feedback_;
    std::string box_;
    std::vector<std::string> messages_;
    bool turnedOn_ = false;
    std::vector<QLabel*> stepLabels_;
    QVBoxLayout* content_;
    QHBoxLayout* footer_;
    PowerStatusLine* powerLine_ = nullptr;
    RedrawSoon powerLineSoon_{this, [this] { showPowerLine(); }};
    foundation::ObserverToken heardToken_;
    std::vector<foundation::Subscription> subscriptions_;
};

}  // namespace quendra
