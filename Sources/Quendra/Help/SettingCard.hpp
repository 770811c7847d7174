#pragma once
// A problem in the live settings (Qt 6 Widgets): `SettingCard` with its one-click fix and the
// note the fix leaves; `RightNow`, the one line that sums up the live settings snapshot.
#include "Sources/Quendra/Help/HelpWidgets.hpp"
#include "Sources/Quendra/Help/SettingsFindings.hpp"

#include <optional>
#include <string>

namespace quendra::GetHelp {

class CardActions;

class SettingCard final : public Tinted {
public:
    SettingCard(const SettingsFinding& finding, CardActions& actions, QWidget* parent = nullptr);
    std::optional<std::string> note() const { return note_->note(); }

private:
    NoteText* note_;
};

class RightNow final : public QWidget {
public:
    explicit RightNow(const LiveSettings& live, QWidget* parent = nullptr);
    void setLive(const LiveSettings& live);
    std::string summary() const { return summary_->textValue(); }

private:
    HelpText* summary_;
};

}  // namespace quendra::GetHelp
