/*
 * Works out a window's rectangle within a screen's available area and applies it to the widget.
 * placed is pure geometry and can be tested without a screen; fitOnScreen gathers the screen, the
 * wanted size and any earlier position, then hands them to it.
 */
#include "Sources/Quendra/Basics/WindowPlacement.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace quendra::WindowPlacement {

QRect placed(const QRect& workArea, QSize wanted, std::optional<QPoint> at) {
    const QRect room = workArea.adjusted(0, kFrameRoom, 0, 0);
    const QSize size(std::min(wanted.width(), room.width()), std::min(wanted.height(), room.height()));
    if (at) {
        const QRect there(*at, size);
        // The whole rectangle must fit, so a window reaching into the strip kept for the title bar
        // is centred as well.
        if (room.contains(there)) return there;
    }
    // For a 1920 by 1053 area at y 27 and a 640 by 560 window, this gives x = 640 and y = 67 + 453
    // / 2 = 293.
    return QRect(QPoint(room.x() + (room.width() - size.width()) / 2, room.y() + (room.height() - size.height()) / 2),
                 size);
}

void fitOnScreen(QWidget& window) {
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QSize hint = window.sizeHint().isValid() ? window.sizeHint() : window.size();
    const QSize wanted = window.size().expandedTo(hint).expandedTo(window.minimumSize()).boundedTo(window.maximumSize());
    // Without WA_Moved the position was never set explicitly, so it is ignored and the window is
    // centred.
    const std::optional<QPoint> at = window.testAttribute(Qt::WA_Moved) ? std::optional<QPoint>(window.pos()) : std::nullopt;
    const QRect frame = placed(screen->availableGeometry(), wanted, at);
    // A window whose minimum is larger than the screen gets a smaller minimum, so it fits.
    if (window.minimumWidth() > frame.width() || window.minimumHeight() > frame.height())
        window.setMinimumSize(window.minimumSize().boundedTo(frame.size()));
    if (window.maximumWidth() > frame.width() || window.maximumHeight() > frame.height())
        window.setMaximumSize(window.maximumSize().boundedTo(frame.size()).expandedTo(window.minimumSize()));
    window.resize(frame.size());
    window.move(frame.topLeft());
}

}  // namespace quendra::WindowPlacement
