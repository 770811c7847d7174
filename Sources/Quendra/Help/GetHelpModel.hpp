#pragma once
// The observable state behind the Get Help cards: the log check result and its lead finding,
// the question last asked with its guess, the options picked so far, the latest live settings
// and the cards to show. It does no matching and no log reading of its own: it stores state and
// rebuilds the cards whenever the question or the picks change. Main loop only; `source` (the
// log's text, up to 50 MiB) may be called from any thread.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Help/AnswerCards.hpp"
#include "Sources/Quendra/Help/LiveSettings.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class KeyValueStore;

// The user default that holds the key of the lead put aside with "Not now".
inline constexpr const char* kGetHelpNotNowKey = "getHelpNotNow";

class GetHelpModel {
public:
    using LogSource = std::function<std::optional<std::string>()>;
    using LiveSource = std::function<std::optional<LiveSettings>()>;

    // `defaults` keeps the Not-now key (the standard user defaults in the application).
    GetHelpModel(KeyValueStore& defaults, LogSource source, LiveSource liveSource);
    // The tail of the application log, read as the log checker reads it.
    static LogSource applicationLog();

    // Fires before any published field changes.
    [[nodiscard]] foundation::Subscription subscribeWillChange(
        std::function<void()> observer, foundation::Delivery delivery = foundation::Delivery::mainLoop) {
        return willChange_.subscribe(std::move(observer), delivery);
    }

    // Published.
    const std::string& typed() const { return typed_; }
    const std::optional<LogCheck::Result>& result() const { return result_; }
    const std::optional<GetHelp::Lead>& lead() const { return lead_; }
    const std::optional<std::vector<GetHelp::Card>>& cards() const { return cards_; }
    bool reading() const { return reading_; }
    const std::optional<LiveSettings>& live() const { return live_; }
    void setTyped(std::string text);
    void setReading(bool reading);
    void setLive(std::optional<LiveSettings> live);
    // The "Still stuck? Ask our team" links replace the list with one card.
    void setCards(std::vector<GetHelp::Card> cards);

    const std::string& asked() const { return asked_; }
    const std::vector<int>& picks() const { return picks_; }
    const std::optional<GetHelp::Guess>& lastGuess() const { return lastGuess_; }
    const LogSource& source() const { return source_; }
    const LiveSource& liveSource() const { return liveSource_; }

    void setResult(std::optional<LogCheck::Result> result);
    void ask(std::string question, std::optional<GetHelp::Guess> guess);
    void pick(int index);
    void back();
    void notNow(const std::string& key);

private:
    void rebuild();

    foundation::ObserverList<> willChange_;
    KeyValueStore& defaults_;
    std::string typed_;
    std::optional<LogCheck::Result> result_;
    std::optional<GetHelp::Lead> lead_;
    std::optional<std::vector<GetHelp::Card>> cards_;
    bool reading_ = false;
    std::optional<LiveSettings> live_;
    std::string asked_;
    std::vector<int> picks_;
    std::optional<GetHelp::Guess> lastGuess_;
    LogSource source_;
    LiveSource liveSource_;
};

namespace GetHelp {

// A log text cut into its placeholders ("Device B (usb)", "<phrase>", "/home/~"...) and the text
// between them; the view gives the placeholders their highlight.
struct MaskedSpan {
    std::string text;
    bool placeholder = false;
    bool operator==(const MaskedSpan&) const = default;
};
std::vector<MaskedSpan> highlightMasks(std::string_view text);

}  // namespace GetHelp
}  // namespace quendra
