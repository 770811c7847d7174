#pragma once
// A warning box: a tinted rounded panel with a symbol, a bold title, a wrapping text and, when
// given, one action (a button the caller made; the box takes it over). The tone colours it:
// `warn` orange, `bad` red.
#include <QFrame>
#include <string>

class QAbstractButton;

namespace quendra {

class Problem : public QFrame {
public:
    enum class Tone { warn, bad };

    Problem(const std::string& title, const std::string& text, Tone tone, QAbstractButton* action = nullptr,
            QWidget* parent = nullptr);

    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }
    Tone tone() const { return tone_; }
    QAbstractButton* action() const { return action_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string title_, text_;
    Tone tone_;
    QAbstractButton* action_ = nullptr;
};

}  // namespace quendra
