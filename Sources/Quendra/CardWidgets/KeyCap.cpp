/*
 * Draws a fixed-size label whose box comes entirely from a style sheet.
 */
#include "Sources/Quendra/CardWidgets/KeyCap.hpp"

namespace quendra {

KeyCap::KeyCap(const std::string& label, QWidget* parent) : QLabel(QString::fromStdString(label), parent) {
    // Without this, QLabel could take a label that looks like markup for rich text.
    setTextFormat(Qt::PlainText);
    setObjectName("keyCap");
    setStyleSheet("#keyCap { font-size: 11px; font-weight: 600; padding: 1px 6px; border-radius: 5px;"
                  " background: palette(base); border: 1px solid rgba(128, 128, 128, 0.5); }");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

std::string KeyCap::label() const { return text().toStdString(); }

}  // namespace quendra
