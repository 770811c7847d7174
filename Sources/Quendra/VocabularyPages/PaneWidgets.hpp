#pragma once
// Small Qt pieces the vocabulary pages share: the dictionary views' palette, texts in the
// secondary colour, symbol buttons and rounded boxes. Private to this folder (it names Qt types).
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <functional>
#include <string>

namespace quendra::PaneWidgets {

QString qs(const std::string& text);
// The palette: the text colour at an opacity, the accent at an opacity.
QColor textColour(const QWidget& widget, double opacity);
QColor accentColour(const QWidget& widget, double opacity);
QString css(const QColor& colour);  // rgba(...) for style sheets

// A label in the secondary colour (the text colour at 80%) at `points` (a pixel each); wrapping
// when asked.
QLabel* secondaryLabel(const std::string& text, double points, bool wraps, QWidget* parent = nullptr);
QLabel* boldLabel(const std::string& text, double points, QWidget* parent = nullptr);
// A borderless button showing the design symbol, with a tooltip (also its accessible name).
QToolButton* symbolButton(const std::string& symbol, const std::string& toolTip, std::function<void()> action,
                          QWidget* parent = nullptr);
// A rounded box: the control background, a 1-point border in the text colour at `borderOpacity`.
QFrame* box(double radius, double borderOpacity, QWidget* parent = nullptr);

}  // namespace quendra::PaneWidgets
