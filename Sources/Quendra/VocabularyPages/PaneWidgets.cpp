/*
 * Small helpers that give the pages' labels, buttons and boxes one look. Colours are read from a
 * widget's palette at the moment of the call and written into style sheets as fixed values, so a
 * later palette change does not reach widgets already made.
 */
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"

#include "Platform/Qt/QtImages.hpp"

#include <QPalette>

namespace quendra::PaneWidgets {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QColor textColour(const QWidget& widget, double opacity) {
    QColor colour = widget.palette().color(QPalette::WindowText);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

QColor accentColour(const QWidget& widget, double opacity) {
    QColor colour = widget.palette().color(QPalette::Highlight);
    colour.setAlphaF(static_cast<float>(opacity));
    return colour;
}

// `alpha()` runs from 0 to 255, so an opacity of 0.8 is written as 204.
QString css(const QColor& colour) {
    return QString("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

// Without `wraps` the label stays on one line and asks for its full width.
QLabel* secondaryLabel(const std::string& text, double points, bool wraps, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(wraps);
    QFont font = label->font();
    font.setPixelSize(qRound(points));  // a design point is a pixel at 1x
    label->setFont(font);
    label->setStyleSheet("color: " + css(textColour(*label, 0.8)) + ";");
    return label;
}

QLabel* boldLabel(const std::string& text, double points, QWidget* parent) {
    auto* label = new QLabel(qs(text), parent);
    QFont font = label->font();
    font.setPixelSize(qRound(points));  // a design point is a pixel at 1x
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    return label;
}

QToolButton* symbolButton(const std::string& symbol, const std::string& toolTip, std::function<void()> action,
                          QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(qtdesktop::symbolIcon(symbol, textColour(*button, 0.8)));
    button->setToolTip(qs(toolTip));
    // The button shows only an icon, so a screen reader needs the tip as its name.
    button->setAccessibleName(qs(toolTip));
    QObject::connect(button, &QToolButton::clicked, button, [action = std::move(action)] { action(); });
    return button;
}

QFrame* box(double radius, double borderOpacity, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName("paneBox");
    // The selector names this object because QLabel is a QFrame too: a plain `QFrame` rule would
    // put the border on the labels inside the box as well.
    frame->setStyleSheet(QString("QFrame#paneBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
                             .arg(css(frame->palette().color(QPalette::Base)))
                             .arg(css(textColour(*frame, borderOpacity)))
                             .arg(radius));
    return frame;
}

}  // namespace quendra::PaneWidgets
