/*
 * Builds the small widgets of the word list: a capsule for one heard form, and a row that joins
 * the word, its capsules and two buttons. The row makes its capsules without a remove action, so
 * they only display text. Pointer enter and leave events both go through setHovering, which alone
 * switches the row's buttons on and off.
 */
#include "Sources/Quendra/VocabularyPages/DictionaryChip.hpp"

#include "Sources/Quendra/SettingsWindow/ChipFlow.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace quendra {

using namespace PaneWidgets;

DictionaryChip::DictionaryChip(const std::string& text, std::function<void()> remove, QWidget* parent)
    : QFrame(parent), text_(text) {
    setObjectName("dictionaryChip");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 1, 8, 1);
    layout->setSpacing(3);
    auto* label = new QLabel(qs(text), this);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    layout->addWidget(label);
    // An empty function means a chip without a button, which is how the word rows use it.
    if (remove) {
        auto* button = symbolButton("xmark", "Remove \u201c" + text + "\u201d", std::move(remove), this);
        button->setIconSize({8, 8});
        layout->addWidget(button);
    }
    // Measured only after the label and button are in the layout, since half of this height is the
    // corner radius: a height of 20 gives 10, which makes the ends round.
    const int height = sizeHint().height();
    setStyleSheet(QString("QFrame#dictionaryChip { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(css(accentColour(*this, 0.12)))
                      .arg(css(accentColour(*this, 0.30)))
                      .arg(height / 2));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DictionaryWordRow::DictionaryWordRow(const DictionaryEntry& entry, std::function<void()> edit,
                                     std::function<void()> remove, QWidget* parent)
    : QWidget(parent) {
    setMinimumHeight(30);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    layout->setSpacing(10);

    auto* word = new QWidget(this);
    word->setFixedWidth(150);
    auto* wordLayout = new QHBoxLayout(word);
    wordLayout->setContentsMargins(0, 0, 0, 0);
    wordLayout->setSpacing(6);
    auto* term = boldLabel(entry.term.empty() ? "(no word)" : entry.term, 13.5, word);
    term->setObjectName("term");
    // Measured with the label's own font, so this must follow the choice of bold face and size.
    term->setText(term->fontMetrics().elidedText(term->text(), Qt::ElideRight, 150));
    wordLayout->addWidget(term);
    // An entry that doesn't say how it was added counts as added by hand.
    if (entry.autoAdded.value_or(false)) {
        auto* badge = boldLabel("auto", 11, word);
        badge->setObjectName("autoBadge");
        badge->setToolTip("Added by itself: you corrected it the same way twice");
        badge->setContentsMargins(5, 0, 5, 0);
        badge->setStyleSheet("background: " + css(textColour(*badge, 0.10)) + "; border-radius: 4px;");
        wordLayout->addWidget(badge);
    }
    wordLayout->addStretch();
    layout->addWidget(word);

    auto* chips = new QWidget(this);
    auto* flow = new ChipFlow(4, chips);
    flow->setContentsMargins(0, 6, 0, 6);
    for (const auto& heard : entry.heardForms()) flow->addWidget(new DictionaryChip(heard, nullptr, chips));
    layout->addWidget(chips, 1);

    edit_ = symbolButton("pencil", "Edit", std::move(edit), this);
    remove_ = symbolButton("xmark", "Remove", std::move(remove), this);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (auto* button : {edit_, remove_}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);  // hidden, they keep their place
        button->setSizePolicy(policy);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Must come after both buttons exist, because setHovering uses the two pointers, which have no
    // initial value.
    setHovering(false);
}

void DictionaryWordRow::enterEvent(QEnterEvent* event) {
    setHovering(true);
    QWidget::enterEvent(event);
}

void DictionaryWordRow::leaveEvent(QEvent* event) {
    setHovering(false);
    QWidget::leaveEvent(event);
}

// The only place that changes hovering_, so the flag and the state of the buttons can't drift
// apart.
void DictionaryWordRow::setHovering(bool hovering) {
    hovering_ = hovering;
    for (auto* button : {edit_, remove_}) {
        button->setVisible(hovering);
        button->setEnabled(hovering);
    }
}

}  // namespace quendra
