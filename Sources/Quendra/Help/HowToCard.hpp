#pragma once
// The how-to card (Qt 6 Widgets): a built-in answer to the question, with the phrase to say and
// the keys to press as chips, short steps and the button to its settings page; its title, phrase
// and steps carry the user's command word. `BackLink` ("‹ " and the kicker of the choice it came
// from) steps back one pick; the choice cards use it too.
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include <functional>
#include <optional>
#include <string>

namespace quendra::GetHelp {

class CardActions;

class BackLink final : public HelpButton {
public:
    BackLink(const std::string& text, std::function<void()> action, QWidget* parent = nullptr);
};

class HowToCard final : public Tinted {
public:
    // The command word is read now (`CommandWord::current`).
    HowToCard(const HowTo& entry, const std::optional<std::string>& back, CardActions& actions,
              QWidget* parent = nullptr);
};

}  // namespace quendra::GetHelp
