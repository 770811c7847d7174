#pragma once
// The word-notice board of the application: it owns the notice state and word-notices.json,
// looks for a quiet moment to put one word notice or tip on the bar, and keeps the words
// correction learning added until their notice is due. The shell connects the hooks; until it
// does the application counts as busy and nothing is shown. Main loop only.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"
#include "Sources/Quendra/Sounds/WordNotices.hpp"

#include <filesystem>
#include <functional>
#include <string>
#include <memory>
#include <optional>

namespace foundation {
class Calendar;
class Clock;
class MainLoop;
}  // namespace foundation

namespace quendra {

class Settings;
class SideFiles;

class BarWordNoticeBoard final : public WordNoticeBoard {
public:
    using ButtonHandler = std::function<void(WordNotices::Button)>;
    struct Hooks {
        std::function<bool()> isBusy = [] { return true; };
        // Puts the content on the bar with the handler for its buttons; false when not shown.
        std::function<bool(const WordNotices::Content&, ButtonHandler)> present =
            [](const WordNotices::Content&, ButtonHandler) { return false; };
        std::function<void()> turnOnListening = [] {};
    };
    // What the notices' buttons open, in the views above this folder; the shell connects them.
    struct Views {
        std::function<void()> openDictionarySettings = [] {};
        // Highlights the row of a setting (its anchor id) in the open Settings for `seconds`.
        std::function<void(const std::string& anchor, double seconds)> highlightSetting =
            [](const std::string&, double) {};
        std::function<void()> showShortcuts = [] {};
    };

    // Loads the state from word-notices.json in `files`' folder (the default state when missing
    // or unreadable). All must outlive the board.
    BarWordNoticeBoard(foundation::MainLoop& mainLoop, const foundation::Clock& clock, Settings& settings,
                       SideFiles& files);
    ~BarWordNoticeBoard() override;

    Hooks hooks;
    Views views;
    const WordNotices::State& state() const { return state_; }

    void queue(const std::vector<DictionaryAutoAdd::AddedWord>& added) override;
    using WordNoticeBoard::scheduleLook;
    void scheduleLook(int attempts, double seconds) override;
    bool showListeningKeyTip(ListeningSwitch source, bool listening) override;
    void noteMicStart(const std::string& name, bool bluetooth, bool listening, double seconds) override;

    // One look at `now` (what a scheduled look runs).
    void look(foundation::Date now, int attempts);

private:
    void save();
    void noticePressed(WordNotices::Button button, const std::vector<DictionaryAutoAdd::AddedWord>& words);
    void tipPressed(WordNotices::Button button);
    void listeningTipPressed(WordNotices::Button button);

    foundation::MainLoop& mainLoop_;
    const foundation::Clock& clock_;
    Settings& settings_;
    SideFiles& files_;
    WordNotices::State state_;
    foundation::TimerHandle look_;
    std::optional<WordNotices::Content> bluetoothTip_;
    // Scheduled looks hold this weakly: a look after the board is gone does nothing.
    std::shared_ptr<BarWordNoticeBoard*> self_;
};

}  // namespace quendra
