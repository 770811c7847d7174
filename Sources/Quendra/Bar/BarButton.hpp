#pragma once
// The hand-drawn button of the bar's notices: a title, an optional shortcut chip, one of five
// styles, and an action run when a click is released over it. It acts on the first click, as
// the bar never activates the application. Made at its final size at (0, 0); the caller places
// it.
#include "Sources/Quendra/Bar/StyledText.hpp"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

namespace quendra {

class BarButton final : public QWidget {
public:
    enum class Style { normal, primary, outline, small, link };

    BarButton(const std::string& title, Style style, const std::optional<std::string>& key,
              std::function<void()> action, QWidget* parent = nullptr);

    Style style() const { return style_; }
    const std::string& title() const { return titleString_; }
    bool isDown() const { return down_; }
    // The title, and a blank and the key when there is one: what a screen reader says.
    const std::string& label() const { return label_; }

    static StyledText titleText(const std::string& title, Style style);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StyledText title_;
    std::string titleString_;
    Style style_;
    std::optional<StyledText> key_;
    std::function<void()> action_;
    bool down_ = false;
    std::string label_;
};

}  // namespace quendra
