/*
 * Builds a horizontal line that its parent deletes; with a null parent the caller must.
 */
#include "Sources/Quendra/Basics/PlainDivider.hpp"

#include <QFrame>

namespace quendra {

QFrame* plainDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

}  // namespace quendra
