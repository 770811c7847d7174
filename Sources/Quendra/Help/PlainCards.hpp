#pragma once
// The cards `CardView` draws itself (Qt 6 Widgets): the found card (a log finding that answers
// the question, with its further findings and the feedback row), the further findings card,
// "Did you mean" with its chips, the website card, the fine card, the no-log card and the
// quiet-log line.
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::GetHelp {

class CardActions;
class Evidence;

class FoundCard final : public Tinted {
public:
    FoundCard(const Cards::Found& card, CardActions& actions, QWidget* parent = nullptr);
    // The model's result changed: its check time goes into the evidence summary.
    void refresh();
    bool thanked() const { return thanks_->isVisibleTo(this); }

private:
    CardActions& actions_;
    Evidence* evidence_;
    HelpText* thanks_;
};

QWidget* alsoInLogCard(const Cards::AlsoInLog& card, CardActions& actions, QWidget* parent);
QWidget* didYouMeanCard(const Cards::DidYouMean& card, CardActions& actions, QWidget* parent);
QWidget* websiteCard(CardActions& actions, QWidget* parent);
QWidget* fineCard(CardActions& actions, QWidget* parent);
QWidget* noLogCard(CardActions& actions, QWidget* parent);
QWidget* quietLogLine(QWidget* parent);

}  // namespace quendra::GetHelp
