#pragma once
// What stands around a log finding on its card (Qt 6 Widgets): `AlsoFound`, a closed "Also in
// your log" disclosure with one further finding's answer and evidence; the bullet line of an
// information finding; and the feedback row ("That fixed it", "Still stuck? Ask our team").
#include "Sources/Quendra/Help/HelpWidgets.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <functional>

namespace quendra::GetHelp {

class CardActions;

class AlsoFound final : public QWidget {
public:
    AlsoFound(const LogCheck::Finding& finding, CardActions& actions, QWidget* parent = nullptr);
    Disclosure* disclosure() const { return disclosure_; }

private:
    Disclosure* disclosure_;
};

HelpText* infoLine(const LogCheck::Finding& finding, QWidget* parent);

class FeedbackRow final : public QWidget {
public:
    // `thanks` runs on "That fixed it"; "Still stuck" gives the model the share card alone.
    FeedbackRow(std::function<void()> thanks, CardActions& actions, QWidget* parent = nullptr);
};

}  // namespace quendra::GetHelp
