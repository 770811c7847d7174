/*
 * Carries newly added words to a notice on the bar and applies what its buttons decide. queue()
 * records words in the state, scheduleLook() sets a timer, and look() presents a waiting tip or a
 * due notice through the hooks, whose button handler leads back to one of the pressed methods. The
 * rules live in WordNotices, which returns a changed state; the code here stores it in state_ and
 * saves it. A notice is recorded as shown after present returns true, so a refused one stays
 * pending.
 */
#include "Sources/Quendra/Sounds/BarWordNoticeBoard.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Sources/Quendra/Basics/AppFileRead.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"


namespace quendra {

namespace {

constexpr double retrySeconds = 1.5;
constexpr double highlightDelaySeconds = 0.4;
constexpr double highlightSeconds = 2.5;
constexpr const char* autoAddAnchor = "dictionary.autoAdd";

WordNotices::State loadState(const std::filesystem::path& file) {
    try {
        // Not readable (moved aside) or not decoding: the default state; the next save keeps a
        // file that does not decode aside before replacing it.
        const AppFileRead read = readAppFile(file, kStateFileMaximumBytes, "The word notices' state");
        if (read.outcome != AppFileRead::Outcome::read) return {};
        return WordNotices::decodeState(read.text).value_or(WordNotices::State{});
    } catch (const std::exception&) {
        // This runs in the constructor's initialiser list, where an escaping exception would keep
        // the board from being built.
        return {};
    }
}

}  // namespace

BarWordNoticeBoard::BarWordNoticeBoard(foundation::MainLoop& mainLoop, const foundation::Clock& clock,
                                       Settings& settings, SideFiles& files)
    : mainLoop_(mainLoop), clock_(clock), settings_(settings), files_(files),
      state_(loadState(files.folder() / WordNotices::fileName)), self_(std::make_shared<BarWordNoticeBoard*>(this)) {}

// Cancels the pending look. A highlight timer still under way finds its weak pointer expired
// instead.
BarWordNoticeBoard::~BarWordNoticeBoard() { look_.invalidate(); }

void BarWordNoticeBoard::save() { files_.saveJSON(state_, WordNotices::fileName); }

void BarWordNoticeBoard::queue(const std::vector<DictionaryAutoAdd::AddedWord>& added) {
    state_ = WordNotices::record(added, std::move(state_), settings_.newWordNotices.get());
    save();
}

// At most one look waits: a new one replaces the old together with its remaining attempts. With
// words pending and 6 attempts from 0.5 s, a busy application is looked at again at 2.0, 3.5, 5.0,
// 6.5 and 8.0 s; the last of these has 1 attempt left and schedules nothing.
void BarWordNoticeBoard::scheduleLook(int attempts, double seconds) {
    look_.invalidate();
    std::weak_ptr<BarWordNoticeBoard*> board = self_;
    look_ = mainLoop_.postAfter(seconds, [board, attempts] {
        if (auto alive = board.lock()) (*alive)->look((*alive)->clock_.now(), attempts);
    });
}

void BarWordNoticeBoard::look(foundation::Date now, int attempts) {
    // A waiting headset tip goes before the words and uses up this look when shown. It is taken
    // out before present runs, so a refused tip is dropped and the look goes on to the words.
    if (bluetoothTip_ && !hooks.isBusy()) {
        auto tip = std::move(*bluetoothTip_);
        bluetoothTip_.reset();
        if (hooks.present(tip, [this](WordNotices::Button button) { tipPressed(button); })) {
            state_.bluetoothSnooze = WordNotices::bluetoothSnoozeAfterShowing;
            save();
            appLog(std::string("tip: ") + WordNotices::bluetoothTipName + " shown (" + tip.status + ")");
            return;
        }
    }
    // Words no longer in the dictionary leave the pending list before anything is decided, and the
    // file is written just when that changed something.
    auto kept = WordNotices::dropRemoved(state_, settings_.dictionary.get());
    if (!(kept == state_)) {
        state_ = std::move(kept);
        save();
    }
    // Retries depend on pending words; a headset tip waiting alone does not keep them going.
    if (attempts >= 2 && hooks.isBusy() && !state_.pending.empty()) {
        scheduleLook(attempts - 1, retrySeconds);
        return;
    }
    auto due = WordNotices::dueNotice(state_, settings_.newWordNotices.get(), hooks.isBusy(), now,
                                      foundation::Calendar::current());
    if (!due) return;
    auto content = WordNotices::newWordsNotice(*due);
    // The handler needs its own copy: due ends with this call, and by the time of a press the
    // words have left the pending list.
    auto words = due->words;
    if (!hooks.present(content, [this, words](WordNotices::Button button) { noticePressed(button, words); })) return;
    state_ = WordNotices::shown(std::move(state_), *due, now);
    save();
    const size_t count = due->words.size();
    appLog("word notice: " + std::to_string(count) + " word" + (count == 1 ? "" : "s") + ", " + content.status);
}

void BarWordNoticeBoard::noticePressed(WordNotices::Button button, const std::vector<DictionaryAutoAdd::AddedWord>& words) {
    const auto now = clock_.now();
    auto change = WordNotices::change(button, state_, now);
    state_ = change.state;
    save();
    if (change.cadence) settings_.newWordNotices = *change.cadence;
    // A press can switch automatic adding off here, never on.
    if (change.autoAdd == false) settings_.autoAddWords = false;
    if (change.undo) {
        // The undos are folded over local copies and each list is written back once, so three
        // words cause two settings changes, not six.
        DictionaryAutoAdd::Lists lists{settings_.dictionary.get(), settings_.suggestions.get()};
        for (const auto& word : words) lists = DictionaryAutoAdd::undo(word, lists.dictionary, lists.suggestions, now);
        settings_.dictionary = std::move(lists.dictionary);
        settings_.suggestions = std::move(lists.suggestions);
    }
    if (change.openSettings) {
        views.openDictionarySettings();
        if (button == WordNotices::Button::settingsLink) {
            // Once the window shows, point at the setting the link speaks of.
            std::weak_ptr<BarWordNoticeBoard*> board = self_;
            // Not stored in look_, so scheduling another look leaves the highlight running.
            mainLoop_.postAfter(highlightDelaySeconds, [board] {
                if (auto alive = board.lock()) (*alive)->views.highlightSetting(autoAddAnchor, highlightSeconds);
            });
        }
    }
    appLog("word notice: " + WordNotices::title(button));
}

void BarWordNoticeBoard::tipPressed(WordNotices::Button button) {
    auto change = WordNotices::change(button, state_, clock_.now());
    state_ = change.state;
    save();
    if (change.turnOnListening) hooks.turnOnListening();
    appLog("tip: " + WordNotices::title(button));
}

// Uses just openShortcuts and lets the changed state go, since showListeningKeyTip records the tip
// as shown itself.
void BarWordNoticeBoard::listeningTipPressed(WordNotices::Button button) {
    if (WordNotices::change(button, state_, clock_.now()).openShortcuts) views.showShortcuts();
    appLog("tip: " + WordNotices::title(button));
}

bool BarWordNoticeBoard::showListeningKeyTip(ListeningSwitch source, bool listening) {
    // Unlike words, this tip is tied to the switch just made: when it is turned away, nothing
    // schedules another try.
    if (!WordNotices::listeningKeyTipDue(state_, source, hooks.isBusy())) return false;
    auto tip = WordNotices::listeningKeyTip(listening, source);
    if (!hooks.present(tip, [this](WordNotices::Button button) { listeningTipPressed(button); })) return false;
    state_ = WordNotices::listeningKeyTipShown(std::move(state_));
    save();
    appLog(std::string("tip: ") + WordNotices::listeningKeyTipName + " shown (listening switched from " +
           (source == ListeningSwitch::menu ? "menu" : "settings") + ")");
    return true;
}

void BarWordNoticeBoard::noteMicStart(const std::string& name, bool bluetooth, bool listening, double seconds) {
    auto decision = WordNotices::bluetoothTipDue(state_, bluetooth, listening, seconds);
    // Held in memory for the next look and not in the saved state; a later start that is due
    // replaces it.
    if (decision.due) bluetoothTip_ = WordNotices::headsetTip(name, seconds);
    // The state can change without a tip being due, and that has to reach the file too; an
    // unchanged state costs no write.
    if (decision.state == state_) return;
    state_ = std::move(decision.state);
    save();
}

}  // namespace quendra
