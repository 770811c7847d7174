/*
 * Turns the suggestion card's values into widgets, and builds the box shown for an empty word
 * list. The card is drawn from one reading of its rows and does not update itself, so a change in
 * the suggestions needs a new widget. Its buttons call back into the `SuggestionCard`, which must
 * outlive the handlers. The empty box knows nothing of the settings and runs the two callbacks it
 * is given.
 */
#include "Sources/Quendra/VocabularyPages/SuggestionCardWidget.hpp"

#include "Platform/Qt/QtImages.hpp"
#include "Sources/Quendra/VocabularyPages/DictionaryChip.hpp"
#include "Sources/Quendra/VocabularyPages/PaneWidgets.hpp"
#include "Sources/Quendra/VocabularyPages/SuggestionCard.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quendra {

using namespace PaneWidgets;

namespace {

// A 1-pixel rule in the accent colour. The colour is looked up from the widget itself, so the
// widget has to exist before its style sheet can be written.
QWidget* line(QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setFixedHeight(1);
    rule->setStyleSheet("background: " + css(accentColour(*rule, 0.32)) + ";");
    return rule;
}

// Lays out one suggestion with its two buttons. The compact form puts term and note on one line
// and leaves out the badge; the full form puts the badge beside the term and the note below them.
QWidget* suggestionRow(SuggestionCard& card, const SuggestionCard::Row& row, bool compact, QWidget* parent) {
    auto* widget = new QWidget(parent);
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(12, compact ? 4 : 7, 12, compact ? 4 : 7);
    layout->setSpacing(10);
    auto* text = new QWidget(widget);
    auto* term = boldLabel(row.suggestion.term, 13.5, text);
    auto* note = secondaryLabel(row.note, 12, false, text);
    if (compact) {
        auto* one = new QHBoxLayout(text);
        one->setContentsMargins(0, 0, 0, 0);
        one->setSpacing(8);
        one->addWidget(term);
        // The stretch gives the note the width that the term leaves over.
        one->addWidget(note, 1);
    } else {
        auto* two = new QVBoxLayout(text);
        two->setContentsMargins(0, 0, 0, 0);
        two->setSpacing(1);
        auto* first = new QHBoxLayout;
        first->setSpacing(6);
        first->addWidget(term);
        auto* badge = boldLabel(row.badge, 10.5, text);
        badge->setObjectName("suggestionBadge");
        badge->setContentsMargins(6, 0, 6, 0);
        badge->setStyleSheet(QString("background: %1; border: 1px solid %2; border-radius: 4px;")
                                 .arg(css(badge->palette().color(QPalette::Base)))
                                 .arg(css(accentColour(*badge, 0.32))));
        first->addWidget(badge);
        first->addStretch();
        two->addLayout(first);
        two->addWidget(note);
    }
    layout->addWidget(text, 1);
    auto* ignore = new QPushButton("Ignore", widget);
    ignore->setToolTip("Don't suggest this again");
    auto* add = new QPushButton("Add", widget);
    add->setDefault(true);
    // The handlers need their own copy: `row` belongs to a list that is gone once
    // `makeSuggestionCard` returns, long before a click.
    const auto suggestion = row.suggestion;
    QObject::connect(ignore, &QPushButton::clicked, widget, [&card, suggestion] { card.ignore(suggestion); });
    QObject::connect(add, &QPushButton::clicked, widget, [&card, suggestion] { card.add(suggestion); });
    layout->addWidget(ignore);
    layout->addWidget(add);
    return widget;
}

}  // namespace

// Returns null before creating anything when there are no rows, so the caller must test the result
// before placing it in a layout. `compact` tightens the margins and also selects the row form and
// the scrolling height.
QWidget* makeSuggestionCard(SuggestionCard& card, bool compact, QWidget* parent) {
    const auto rows = card.rows();
    if (rows.empty()) return nullptr;
    auto* frame = new QFrame(parent);
    frame->setObjectName("suggestionCard");
    // The selector names this one frame. Labels and scroll areas are frames too, and without it
    // they would take on the same background and border.
    frame->setStyleSheet(QString("QFrame#suggestionCard { background: %1; border: 1px solid %2; border-radius: 8px; }")
                             .arg(css(accentColour(*frame, 0.08)))
                             .arg(css(accentColour(*frame, 0.32))));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, compact ? 5 : 7, 12, compact ? 5 : 7);
    header->setSpacing(8);
    auto* star = new QLabel(frame);
    star->setPixmap(qtdesktop::symbolIcon("sparkle", accentColour(*star, 1)).pixmap(14, 14));
    header->addWidget(star);
    header->addWidget(boldLabel(card.question(), 13, frame));
    header->addStretch();
    // A single suggestion gets no header button, as its own "Add" does the same.
    if (auto title = card.headerButton()) {
        auto* all = new QPushButton(qs(*title), frame);
        all->setFlat(true);
        all->setObjectName("addAll");
        QObject::connect(all, &QPushButton::clicked, frame, [&card] { card.addAll(); });
        header->addWidget(all);
    }
    column->addLayout(header);
    auto* rowsHolder = new QWidget(frame);
    auto* rowsColumn = new QVBoxLayout(rowsHolder);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    for (const auto& row : rows) {
        // A rule goes above every row, so the first one also separates the rows from the header:
        // three rows get three rules and none at the bottom.
        rowsColumn->addWidget(line(rowsHolder));
        rowsColumn->addWidget(suggestionRow(card, row, compact, rowsHolder));
    }
    // Four rows or more scroll inside a fixed height, 159 or 93 when compact; fewer go straight
    // into the column and take the height they need.
    if (auto height = card.scrollHeight(compact)) {
        auto* scroll = new QScrollArea(frame);
        scroll->setObjectName("suggestionScroll");
        scroll->setFrameShape(QFrame::NoFrame);
        // Lets the rows fill the width of the scroll area instead of staying at their own
        // preferred size.
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // Makes the scroll area the owner of `rowsHolder`, in place of the frame.
        scroll->setWidget(rowsHolder);
        scroll->setFixedHeight(*height);
        column->addWidget(scroll);
    } else {
        column->addWidget(rowsHolder);
    }
    return frame;
}

// Both callbacks are called without a check, so neither may be empty: calling an empty
// `std::function` throws.
QWidget* makeDictionaryEmptyBox(std::function<void()> add, std::function<void()> importFile, QWidget* parent) {
    auto* frame = box(8, 0.16, parent);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(26, 18, 26, 18);
    column->setSpacing(8);
    auto* book = new QLabel(frame);
    book->setPixmap(qtdesktop::symbolIcon("character.book.closed", accentColour(*book, 1)).pixmap(30, 30));
    column->addWidget(book, 0, Qt::AlignHCenter);
    column->addWidget(boldLabel("Teach Quendra your words", 15, frame), 0, Qt::AlignHCenter);
    auto* lead = secondaryLabel("Add names, products and jargon so they are always spelled your way.", 13, true, frame);
    lead->setAlignment(Qt::AlignCenter);
    column->addWidget(lead);
    // A sample entry in a box of its own. It has no connection to the stored words.
    auto* example = box(8, 0.16, frame);
    auto* exampleRow = new QHBoxLayout(example);
    exampleRow->setContentsMargins(12, 8, 12, 8);
    exampleRow->setSpacing(10);
    exampleRow->addWidget(boldLabel("Kubernetes", 13, example));
    exampleRow->addWidget(secondaryLabel("fixes it when Quendra writes", 12, false, example));
    exampleRow->addWidget(new DictionaryChip("cooper netties", nullptr, example));
    column->addSpacing(4);
    column->addWidget(example, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* later = secondaryLabel("You don't have to fill this in now. When you fix a dictated word by typing, Quendra "
                                 "will offer to add it here.",
                                 12, true, frame);
    later->setAlignment(Qt::AlignCenter);
    later->setMaximumWidth(380);
    // Centred by stretches beside it, not by the column's alignment: a wrapping label the layout
    // centres is given the height of a wider one and loses lines.
    auto* laterRow = new QHBoxLayout;
    laterRow->addStretch(1);
    // The weights 1, 100 and 1 give the label nearly all the width until its maximum stops it. In
    // a row 500 wide its share would be about 490, so it stays at 380 and the other 120 are split
    // into 60 on each side.
    laterRow->addWidget(later, 100);
    laterRow->addStretch(1);
    column->addLayout(laterRow);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // The icon is needed to construct the button, so its colour comes from the palette of a label
    // that already exists.
    auto* addButton = new QPushButton(qtdesktop::symbolIcon("plus", later->palette().color(QPalette::ButtonText)),
                                      "Add Word", frame);
    addButton->setDefault(true);
    // The callback is moved into the handler, so it lives as long as the connection and not just
    // for this call.
    QObject::connect(addButton, &QPushButton::clicked, frame, [add = std::move(add)] { add(); });
    auto* importButton = new QPushButton("Import from File\u2026", frame);
    QObject::connect(importButton, &QPushButton::clicked, frame, [importFile = std::move(importFile)] { importFile(); });
    buttons->addStretch();
    buttons->addWidget(addButton);
    buttons->addWidget(importButton);
    buttons->addStretch();
    column->addSpacing(4);
    column->addLayout(buttons);
    return frame;
}

}  // namespace quendra
