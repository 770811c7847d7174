/*
 * Holds the state of the help view and turns each step into a new card list. A question sets the
 * text, the guess and the picks; choosing an option or going back changes only the picks, and each
 * of these steps ends in rebuild. The setters notify before they assign, so observers called at
 * that moment still see the old value.
 */
#include "Sources/Quendra/Help/GetHelpModel.hpp"

#include "Platform/NaturalLanguage/Regex.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Help/CardTexts.hpp"
#include "Sources/Quendra/Help/QuestionMatching.hpp"
#include "Sources/Quendra/LogCheck/LogRead.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"

namespace quendra {

GetHelpModel::GetHelpModel(KeyValueStore& defaults, LogSource source, LiveSource liveSource)
    : defaults_(defaults), source_(std::move(source)), liveSource_(std::move(liveSource)) {}

GetHelpModel::LogSource GetHelpModel::applicationLog() {
    return [] { return LogCheck::readLogTail(appLogFile()); };
}

void GetHelpModel::setTyped(std::string text) {
    willChange_.notify();
    typed_ = std::move(text);
}

void GetHelpModel::setReading(bool reading) {
    willChange_.notify();
    reading_ = reading;
}

void GetHelpModel::setLive(std::optional<LiveSettings> live) {
    willChange_.notify();
    live_ = std::move(live);
}

void GetHelpModel::setCards(std::vector<GetHelp::Card> cards) {
    willChange_.notify();
    cards_ = std::move(cards);
}

// The lead is worked out from the new result, so it comes second. The cards stay as they were
// until the next rebuild.
void GetHelpModel::setResult(std::optional<LogCheck::Result> result) {
    willChange_.notify();
    result_ = std::move(result);
    willChange_.notify();
    lead_ = result_ ? GetHelp::logFindings(*result_, defaults_.string(kGetHelpNotNowKey)) : std::nullopt;
}

void GetHelpModel::rebuild() {
    setCards(GetHelp::cards(result_ ? &*result_ : nullptr, asked_, live_ ? &*live_ : nullptr,
                            lastGuess_ ? &*lastGuess_ : nullptr, &picks_));
}

void GetHelpModel::ask(std::string question, std::optional<GetHelp::Guess> guess) {
    asked_ = std::move(question);
    lastGuess_ = std::move(guess);
    auto matched = GetHelp::matchChoice(asked_);
    picks_ = matched ? matched->picks : std::vector<int>{};
    rebuild();
}

void GetHelpModel::pick(int index) {
    picks_.push_back(index);
    rebuild();
}

// Going back with no picks left is harmless: the same cards are built again.
void GetHelpModel::back() {
    if (!picks_.empty()) picks_.pop_back();
    rebuild();
}

// The stored key is what setResult reads later, so the dismissed lead stays hidden for new results
// too.
void GetHelpModel::notNow(const std::string& key) {
    defaults_.set(DefaultsValue(key), kGetHelpNotNowKey);
    willChange_.notify();
    lead_.reset();
}

namespace GetHelp {

// Joined together, the spans give back the text unchanged: "to <email> now" becomes "to " plain,
// "<email>" masked and " now" plain. No empty span is added between neighbouring masks.
std::vector<MaskedSpan> highlightMasks(std::string_view text) {
    static const naturallanguage::Regex pattern = *naturallanguage::Regex::compile(
        "Device [A-Z]+(?: \\([^)\\n]*\\))?|<(?:phrase|email|id|host|shortcut|tab)>|/Users/~|/home/~");
    std::vector<MaskedSpan> spans;
    size_t copied = 0;
    for (const auto& match : pattern.allMatches(text)) {
        if (copied < match.range.start) spans.push_back({std::string(text.substr(copied, match.range.start - copied)), false});
        spans.push_back({std::string(text.substr(match.range.start, match.range.end - match.range.start)), true});
        copied = match.range.end;
    }
    if (copied < text.size()) spans.push_back({std::string(text.substr(copied)), false});
    return spans;
}

}  // namespace GetHelp
}  // namespace quendra
