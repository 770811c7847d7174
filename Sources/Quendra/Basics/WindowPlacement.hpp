#pragma once
// Where a window opens: inside the work area of the screen it opens on (the screen less its
// panels and docks), at a size its content fits (its size hint, at least its set size) but never
// larger than that area, and centred there when it has no place of its own yet or its place
// would stand partly outside. Every window the application opens goes through this before it
// is first shown.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

namespace quendra::WindowPlacement {

// Room kept for the title bar and frame the window manager adds around the window's own area.
inline constexpr int kFrameRoom = 40;

// The window's own area for a wanted size and position inside `workArea`.
QRect placed(const QRect& workArea, QSize wanted, std::optional<QPoint> at);

// Sizes and moves a top-level window so; call it before the window is shown the first time.
void fitOnScreen(QWidget& window);

}  // namespace quendra::WindowPlacement
