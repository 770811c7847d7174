#pragma once
// A log finding in plain words (Qt 6 Widgets): `Answer` (title, why and the fix box), `FixBox`
// ("HOW TO FIX IT" with numbered steps, the action's button on its step, tips and the note the
// button leaves), `Evidence` (the disclosure with the log lines behind the finding) and
// `LeadCard` (the most pressing finding at the top, with "Not now").
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/HelpWidgets.hpp"

#include <optional>
#include <string>
#include <vector>

namespace quendra::GetHelp {

class CardActions;

class FixBox final : public PanelFrame {
public:
    FixBox(const std::vector<std::string>& steps, const std::optional<LogCheck::Short::Action>& action,
           const std::vector<std::string>& tips, CardActions& actions, QWidget* parent = nullptr);
    // The note under the tips, once the button has left one.
    std::optional<std::string> note() const { return note_->note(); }

private:
    NoteText* note_;
};

class Answer final : public QWidget {
public:
    Answer(const LogCheck::Finding& finding, bool titleShown, CardActions& actions, QWidget* parent = nullptr);
};

class Evidence final : public QWidget {
public:
    // `ms`: how long the check took; none leaves the time out.
    Evidence(const LogCheck::Finding& finding, std::optional<double> ms, QWidget* parent = nullptr);
    Disclosure* disclosure() const { return disclosure_; }
    std::string summary() const;
    // The check's time again (the model's result changed under a card that stays).
    void setMilliseconds(std::optional<double> ms);

private:
    LogCheck::Finding finding_;
    Disclosure* disclosure_;
    HelpText* summary_;
};

class LeadCard final : public Tinted {
public:
    LeadCard(const Lead& lead, CardActions& actions, QWidget* parent = nullptr);
    const Lead& lead() const { return lead_; }

private:
    Lead lead_;
};

}  // namespace quendra::GetHelp
