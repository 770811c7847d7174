#pragma once
// The building blocks of Get Help's views (Qt 6 Widgets): a painted rounded panel with an
// optional outline, top strip and leading bar (`PanelFrame`), the card frame `Tinted`, the small
// upper-cased heading `Kicker`, a styled text (`HelpText`), a disclosure and the three kinds of
// button. Painted parts resolve their `HelpPalette` colours whenever they paint (Qt repaints a
// widget whose palette changes) and texts take their colour again when the application palette
// changes, so a switch between light and dark redraws with the other values.
#include "Sources/Quendra/Help/HelpPalette.hpp"
#include "Sources/Quendra/Help/HelpTextStyles.hpp"

#include <QAbstractButton>
#include <QLabel>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace quendra::GetHelp {

using HelpColor = HelpPalette::Color;

QString qt(const std::string& text);

struct PanelStyle {
    HelpColor fill = HelpColor::cardFill;
    std::optional<HelpColor> stroke;
    double radius = 8;
    std::optional<HelpColor> top;        // a strip 3 pt high along the top, inside the shape
    std::optional<HelpColor> leading;    // a bar along the leading edge, inside the shape
    double leadingWidth = 4;
    bool squareLeading = false;          // the bar keeps its square corners over the shape

    static PanelStyle rounded(HelpColor fill, std::optional<HelpColor> stroke, double radius) {
        PanelStyle style;
        style.fill = fill;
        style.stroke = stroke;
        style.radius = radius;
        return style;
    }
    PanelStyle withTop(std::optional<HelpColor> color) const {
        PanelStyle style = *this;
        style.top = color;
        return style;
    }
    PanelStyle withLeading(std::optional<HelpColor> color, double width = 4, bool square = false) const {
        PanelStyle style = *this;
        style.leading = color;
        style.leadingWidth = width;
        style.squareLeading = square;
        return style;
    }
};

// A rounded panel painted behind its column of content.
class PanelFrame : public QWidget {
public:
    struct Insets {
        int horizontal = 0, vertical = 0;
    };
    PanelFrame(PanelStyle style, Insets insets, int spacing, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return column_; }
    const PanelStyle& panelStyle() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PanelStyle style_;
    QVBoxLayout* column_;
};

// A card's frame: 14 pt of padding at the sides, 12 pt above and below, corner radius 8, a 1 pt
// outline; the strip and the bar change neither the size nor the content's place.
class Tinted : public PanelFrame {
public:
    Tinted(HelpColor fill, HelpColor stroke, std::optional<HelpColor> top, std::optional<HelpColor> leading,
           int spacing, QWidget* parent = nullptr);
};

inline constexpr double kTopStripHeight = 3;

// A text shown upper-cased in the kicker style.
class Kicker final : public QWidget {
public:
    Kicker(const std::string& text, HelpColor color, QWidget* parent = nullptr);
    const std::string& shownText() const { return shown_; }
    HelpColor colorName() const { return color_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string shown_;
    HelpColor color_;
};

// A plain text (never read as markup) in a style and a colour; `wraps` lets it take as many
// lines as it needs.
class HelpText : public QLabel {
public:
    HelpText(const std::string& text, HelpTextStyle style, HelpColor color, bool wraps = true,
             QWidget* parent = nullptr);
    std::string textValue() const { return text().toStdString(); }
    HelpColor colorName() const { return color_; }
    HelpTextStyle textStyle() const { return style_; }
    void setColorName(HelpColor color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    HelpTextStyle style_;
    HelpColor color_;
    bool applying_ = false;
};

// A button made of a row of widgets: a press anywhere in it, between the widgets too, presses
// it (the widgets take no mouse events of their own); it is as tall as its row needs.
class RowButton : public QAbstractButton {
public:
    explicit RowButton(QWidget* parent = nullptr);
    QHBoxLayout* row() const { return row_; }
    // Adds a part of the row that leaves its presses to the button.
    void addPart(QWidget* part, int stretch = 0);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
};

// The note a button leaves under it: hidden until there is one; none hides it again.
class NoteText final : public HelpText {
public:
    explicit NoteText(QWidget* parent = nullptr);
    void setNote(const std::optional<std::string>& note);
    std::optional<std::string> note() const;
};

// A disclosure: its indicator and its label (wrapping) are one tap target that shows or hides
// the content.
class Disclosure final : public QWidget {
public:
    Disclosure(const std::string& label, HelpTextStyle style, HelpColor color, QWidget* content,
               QWidget* parent = nullptr);
    bool isOpen() const;
    void setOpen(bool open);
    RowButton* header() const { return header_; }
    QWidget* content() const { return content_; }

private:
    RowButton* header_;
    QWidget* content_;
};

// Get Help's own buttons, painted in the application palette's colours whenever they draw: filled
// in the accent colour (prominent, in two sizes) or text only in the link colour without a frame.
class HelpButton : public QAbstractButton {
public:
    enum class Kind { prominent, prominentLarge, link };
    HelpButton(const std::string& title, Kind kind, HelpTextStyle style = HelpTextStyle::body, QWidget* parent = nullptr);
    Kind kind() const { return kind_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins padding() const;
    Kind kind_;
};

QAbstractButton* prominentButton(const std::string& title, bool large = false, QWidget* parent = nullptr);
// The standard push button.
QPushButton* pushButton(const std::string& title, QWidget* parent = nullptr);
QAbstractButton* linkButton(const std::string& title, HelpTextStyle style = HelpTextStyle::body, QWidget* parent = nullptr);

// Runs `action` on a click of `button`.
void onClick(QAbstractButton* button, std::function<void()> action);

}  // namespace quendra::GetHelp
