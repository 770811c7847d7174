#pragma once
// For tests: whether a widget with wrapping labels shows their whole text in a narrow column, and
// which labels of a laid-out window are cut.
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <string>
#include <vector>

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

// The texts of the labels shown in `root` that do not show their whole text as laid out: a
// wrapping one lower than its text needs at its width, or holding a word (up to a blank or a
// zero-width space) wider than itself, which wrapping cannot break, and a one-line one narrower
// than its text.
inline std::vector<std::string> cutLabels(const QWidget& root) {
    std::vector<std::string> cut;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&root) || label->text().isEmpty()) continue;
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            continue;  // measured as markup, not as the text shown
        const QFontMetrics metrics = label->fontMetrics();
        const int width = label->contentsRect().width();
        bool whole = label->height() >= metrics.height();
        if (label->wordWrap()) {
            whole = whole && label->height() >= label->heightForWidth(label->width());
            for (const QString& word : label->text().split(QRegularExpression("[\\s\\x{200B}]+"), Qt::SkipEmptyParts))
                whole = whole && metrics.horizontalAdvance(word) <= width;
        } else {
            for (const QString& line : label->text().split('\n'))
                whole = whole && metrics.horizontalAdvance(line) <= width;
        }
        if (!whole) cut.push_back(label->text().toStdString());
    }
    return cut;
}

}  // namespace quendra::testing
