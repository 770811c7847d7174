#pragma once
// One Get Help card as a widget (Qt 6 Widgets): the kinds with a view of their own get it (the
// how-to card, the choice cards, the settings card, the share card); the others are drawn here.
// A card that stays while the model changes keeps its state (an open disclosure, "Copied.", the
// thanks line) and only takes the model's new values.
#include "Sources/Quendra/Help/AnswerCards.hpp"

#include <QWidget>

class QVBoxLayout;

namespace quendra::GetHelp {

class CardActions;

class CardView final : public QWidget {
public:
    CardView(Card card, CardActions& actions, QWidget* parent = nullptr);
    const Card& card() const { return card_; }
    QWidget* content() const { return content_; }
    // The model changed and this card stays: the check time, the share texts and the command word
    // are read again.
    void refresh();

private:
    QWidget* make();

    Card card_;
    CardActions& actions_;
    QVBoxLayout* layout_;
    QWidget* content_;
};

}  // namespace quendra::GetHelp
