#pragma once
// For tests: whether a widget with wrapping labels shows their whole text in a narrow column.
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <string>

namespace quendra::testing {

inline const std::string longWrappingText =
    "A laptop's built-in mic turns off when the lid is shut. Open the lid a little, connect your headphones, "
    "or plug in a USB microphone. With the microphone set to Automatic, Quendra switches to it by itself.";

// Lays the widget out in a narrow column and answers whether every label shows its whole text.
inline bool showsWholeTextWhenNarrow(QWidget* widget) {
    QWidget column;
    auto* layout = new QVBoxLayout(&column);
    layout->addWidget(widget);
    layout->addStretch(1);
    // A page in a scroll view is given the height its width asks for.
    column.resize(220, column.heightForWidth(220));
    column.show();
    layout->activate();
    for (auto* label : widget->findChildren<QLabel*>())
        if (label->wordWrap() && label->height() < label->heightForWidth(label->width())) return false;
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->height() < label->heightForWidth(label->width()))
        return false;
    return widget->height() > 3 * widget->fontMetrics().height();
}

}  // namespace quendra::testing
