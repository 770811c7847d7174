#pragma once
// The thin line the application's views draw between groups of rows: plain, in the palette's
// mid colour, so it follows a light or dark desktop.
class QFrame;
class QWidget;

namespace quendra {

QFrame* plainDivider(QWidget* parent);

}  // namespace quendra
