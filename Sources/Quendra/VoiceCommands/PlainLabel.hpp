#pragma once
// A label that shows its text as it stands, never as rich text; `wrap` lets it take more lines.
#include <QLabel>
#include <QString>

#include <string>

namespace quendra {

inline QLabel* plainLabel(const std::string& text, bool wrap = true) {
    auto* label = new QLabel(QString::fromStdString(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

}  // namespace quendra
