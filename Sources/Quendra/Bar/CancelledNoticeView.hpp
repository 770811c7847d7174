#pragma once
// The notice of a cancelled recording that was kept: the text in a box ("Transcribing…" until
// it comes), "Paste anyway" with its shortcut, "Copy", and at the right a countdown of the
// seconds it stays. Top-down, as Qt lays widgets out. The countdown runs on the main loop while
// the notice is on the bar (from `enteredWindow` to `leftWindow`); the notice never closes
// itself: the bar does after the hold.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Dictation/CancelledNotice.hpp"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Clock;
class MainLoop;
}  // namespace foundation

namespace quendra {

class BarButton;

// The kept text, at most twelve lines and never under three; a longer one fades out under the
// last lines shown.
class KeptTextView final : public QWidget {
public:
    KeptTextView(std::optional<std::string> text, QWidget* parent);
    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text);
    static double heightFor(const std::optional<std::string>& text, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<std::string> text_;
};

// A small right-aligned label (the countdown); a new string is redrawn, not resized.
class NoticeLabel final : public QWidget {
public:
    NoticeLabel(std::string string, QWidget* parent);
    const std::string& string() const { return string_; }
    void setString(std::string string);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string string_;
};

class CancelledNoticeView final : public QWidget {
public:
    CancelledNoticeView(std::optional<std::string> text, double width, double hold,
                        std::function<void(CancelledNotice::Button)> onAction, foundation::MainLoop& mainLoop,
                        const foundation::Clock& clock, QWidget* parent = nullptr);
    ~CancelledNoticeView() override;

    // Places the buttons and the countdown under the text box and sets the height.
    void layOut();
    void setText(std::optional<std::string> text);  // the box grows or shrinks with it; then layOut

    void enteredWindow();  // the count starts again from the hold
    void leftWindow();

    const std::optional<std::string>& text() const { return textBox_->text(); }
    KeptTextView& textBox() const { return *textBox_; }
    NoticeLabel& countdown() const { return *countdown_; }
    const std::vector<BarButton*>& buttons() const { return buttons_; }

private:
    void tick();

    KeptTextView* textBox_;
    NoticeLabel* countdown_;
    std::vector<BarButton*> buttons_;
    double hold_;
    foundation::MainLoop& mainLoop_;
    const foundation::Clock& clock_;
    foundation::TimerHandle timer_;
    std::chrono::system_clock::time_point shownAt_;
};

}  // namespace quendra
