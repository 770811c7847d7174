#pragma once
// The two typing-speed sheets of the Your Speed page as widgets over their models: the
// one-minute test (ticking every 0.25 s on the main loop while shown) and one's own number.
#include "Sources/Quendra/Speed/TypingTestSheets.hpp"

#include "Platform/Foundation/TimerHandle.hpp"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace foundation {
class Clock;
class MainLoop;
}

namespace quendra {

class TypingTestView final : public QWidget {
public:
    TypingTestView(SpeedUnit unit, TypingTestModel::Done done, foundation::MainLoop& loop, foundation::Clock& clock,
                   QWidget* parent = nullptr);
    ~TypingTestView() override;

    const TypingTestModel& model() const { return model_; }
    QPlainTextEdit* typingArea() const { return typing_; }
    QPushButton* mainButton() const { return main_; }
    QLabel* statusLabel() const { return status_; }
    void tick();

private:
    void refresh();

    TypingTestModel model_;
    foundation::Clock& clock_;
    foundation::TimerHandle timer_;
    QPlainTextEdit* typing_;
    QLabel* status_;
    QPushButton* main_;
};

class OwnTypingSpeedView final : public QWidget {
public:
    OwnTypingSpeedView(SpeedUnit unit, int64_t current, OwnTypingSpeedModel::Done done,
                       std::function<void()> useEstimate, QWidget* parent = nullptr);

    const OwnTypingSpeedModel& model() const { return model_; }
    QLineEdit* field() const { return field_; }
    QPushButton* setButton() const { return set_; }

private:
    OwnTypingSpeedModel model_;
    QLineEdit* field_;
    QPushButton* set_;
};

}  // namespace quendra
