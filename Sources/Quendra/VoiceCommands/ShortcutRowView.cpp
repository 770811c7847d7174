/*
 * Builds one row of the shortcut sheet from its data: keys on the left, the explanation in the
 * middle, the place on the right. The row is first moved into the widget, and the layout is then
 * built from it, each key part becoming a cap, a chip or a plain label by its kind.
 */
#include "Sources/Quendra/VoiceCommands/ShortcutRowView.hpp"

#include "Sources/Quendra/CardWidgets/KeyCap.hpp"
#include "Sources/Quendra/SettingsWindow/ChipFlow.hpp"
#include "Sources/Quendra/VoiceCommands/PlainLabel.hpp"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>

namespace quendra {
namespace {

constexpr int kKeysWidth = 224;
constexpr int kAtWidth = 92;

QWidget* partView(const ShortcutSheet::Part& part) {
    switch (part.kind) {
    case ShortcutSheet::Part::Kind::key: return new KeyCap(part.text);
    case ShortcutSheet::Part::Kind::say: return new SaidChip(part.text);
    // Leaves the switch for the plain label below, which also serves a value outside the
    // enumerators.
    case ShortcutSheet::Part::Kind::text: break;
    }
    return plainLabel(part.text, false);
}

}  // namespace

SaidChip::SaidChip(const std::string& text, QWidget* parent) : QLabel(QString::fromStdString(text), parent) {
    setTextFormat(Qt::PlainText);
    setObjectName("saidChip");
    // The highlight colour is read once and written into the style sheet as numbers, so a later
    // palette change does not retint the chip.
    QColor tint = palette().color(QPalette::Highlight);
    setStyleSheet(QString("#saidChip { font-weight: 600; padding: 1px 6px; border-radius: 5px; background: "
                          "rgba(%1, %2, %3, 0.16); }")
                      .arg(tint.red()).arg(tint.green()).arg(tint.blue()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ShortcutRowView::ShortcutRowView(ShortcutSheet::Row row, QWidget* parent) : QWidget(parent), row_(std::move(row)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(12);

    auto* keys = new QWidget;
    keys->setFixedWidth(kKeysWidth);
    auto* flow = new ChipFlow(4, keys);
    // Reads row_, since the row parameter has been moved from.
    for (const auto& part : row_.keys) flow->addWidget(partView(part));
    layout->addWidget(keys, 0, Qt::AlignTop);

    QLabel* what = plainLabel(row_.what, false);
    what->setWordWrap(true);
    what->setObjectName("what");
    layout->addWidget(what, 1, Qt::AlignTop);

    QLabel* at = plainLabel(row_.at, false);
    at->setObjectName("at");
    at->setFixedWidth(kAtWidth);
    at->setWordWrap(true);
    at->setAlignment(Qt::AlignRight | Qt::AlignTop);
    QFont small = at->font();
    // Scales whatever size the label has: 10 points become 8.5.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    at->setFont(small);
    QPalette colours = at->palette();
    colours.setColor(QPalette::WindowText, row_.off ? QColor(255, 149, 0) : colours.color(QPalette::PlaceholderText));
    at->setPalette(colours);
    layout->addWidget(at, 0, Qt::AlignTop);

    // The effect covers the widget with its children, so one opacity dims the whole row; at 1.0 it
    // looks unchanged.
    auto* dim = new QGraphicsOpacityEffect(this);
    dim->setOpacity(row_.off ? 0.7 : 1.0);
    setGraphicsEffect(dim);
}

}  // namespace quendra
