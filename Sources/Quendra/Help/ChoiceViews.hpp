#pragma once
// The choice cards (Qt 6 Widgets): `ChoiceView` asks which thing the question meant, one
// tappable row per option (the whole row picks it); `ChoiceAnswer` is a fixed answer reached by
// an option, with "Get support" when it says so. Both carry the back link when they were reached
// through an earlier choice.
#include "Sources/Quendra/Help/HelpAnswers.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include <optional>
#include <string>

namespace quendra::GetHelp {

class CardActions;
struct OptionRow;

// One option: its label, a flexible gap of at least 8 pt, and its keys or "›"; a click anywhere
// in the row, the gap included, presses it.
class OptionButton final : public RowButton {
public:
    OptionButton(const OptionRow& row, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class ChoiceView final : public Tinted {
public:
    ChoiceView(const Choice& choice, const std::optional<std::string>& back, CardActions& actions,
               QWidget* parent = nullptr);
};

class ChoiceAnswer final : public Tinted {
public:
    ChoiceAnswer(const ChoiceCard& card, const std::optional<std::string>& back, CardActions& actions,
                 QWidget* parent = nullptr);
};

}  // namespace quendra::GetHelp
