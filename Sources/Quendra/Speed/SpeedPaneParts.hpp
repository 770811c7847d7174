#pragma once
// Small pieces the speed page and its sheets share: a label of a size and weight, in the
// secondary colour when asked, and a caption (12-point secondary text that wraps). A page that
// hosts the speed page inside a settings window may give its own caption and anchor instead
// (YourSpeedPane's Decor).
#include <QFont>
#include <string>

class QLabel;
class QWidget;

namespace quendra::SpeedPaneParts {

QLabel* label(const std::string& text, double points, QFont::Weight weight, QWidget* parent, bool secondary = false);
QLabel* caption(const std::string& text, QWidget* parent);

}  // namespace quendra::SpeedPaneParts
