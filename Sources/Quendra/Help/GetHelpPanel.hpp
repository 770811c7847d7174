#pragma once
// The host of Get Help's cards (Qt 6 Widgets): a question field over the lead card, the "Right
// now" line and the model's cards in a scroll area. Return reads the log's tail on a worker queue
// (the model's `source`) and checks it there; back on the main loop the panel gives the model the
// result and a fresh live snapshot, then asks the question. The panel redraws on the next turn
// of Qt's event loop after the model changes, keeping the views of the cards that stay.
#include "Sources/Quendra/Help/CardActions.hpp"

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QVBoxLayout;

namespace foundation {
class Dispatcher;
class Executor;
class MainLoop;
class Subscription;
}  // namespace foundation

namespace quendra {

class RedrawSoon;

namespace GetHelp {

class CardView;
class LeadCard;
class RightNow;

class GetHelpPanel final : public QWidget {
public:
    // The model, the pasteboard and the dispatcher outlive the panel.
    GetHelpPanel(GetHelpModel& model, HelpServices services, appkit::Pasteboard& pasteboard,
                 foundation::Dispatcher& dispatcher, QWidget* parent = nullptr);
    ~GetHelpPanel() override;

    // What Return in the field does.
    void ask(const std::string& question);

    QLineEdit* questionField() const { return field_; }
    LeadCard* leadCard() const { return lead_; }
    RightNow* rightNow() const { return rightNow_; }
    const std::vector<CardView*>& cardViews() const { return cards_; }

private:
    void answer(uint64_t generation, const std::string& question, std::optional<LogCheck::Result> result);
    void redraw();
    void placeAll();

    GetHelpModel& model_;
    CardActions actions_;
    std::shared_ptr<foundation::Executor> reader_;
    foundation::MainLoop& mainLoop_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // the worker's answers check it
    uint64_t generation_ = 0;
    QLineEdit* field_;
    QVBoxLayout* list_;
    LeadCard* lead_ = nullptr;
    RightNow* rightNow_ = nullptr;
    std::vector<CardView*> cards_;
    std::unique_ptr<RedrawSoon> redrawSoon_;
    std::unique_ptr<foundation::Subscription> watching_;
};

}  // namespace GetHelp
}  // namespace quendra
