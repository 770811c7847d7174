/*
 * Flips the y axis around the main screen's height, going between a rectangle's top edge and its
 * bottom edge.
 */
#include "Platform/Qt/QtGeometry.hpp"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace qtdesktop {

appkit::Rect fromQtRect(const QRect& rect, int mainScreenHeight) {
    // On a screen 1080 high, y 50 and height 200 give 1080 - (50 + 200) = 830.
    return {{double(rect.x()), double(mainScreenHeight - (rect.y() + rect.height()))},
            {double(rect.width()), double(rect.height())}};
}

QRect toQtRect(const appkit::Rect& rect, int mainScreenHeight) {
    // Values round to the nearest pixel, so a rectangle from fromQtRect() comes back unchanged.
    const int width = int(std::lround(rect.size.width)), height = int(std::lround(rect.size.height));
    return QRect(int(std::lround(rect.origin.x)), mainScreenHeight - int(std::lround(rect.origin.y)) - height,
                 width, height);
}

int mainScreenHeight() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

}  // namespace qtdesktop
