/*
 * Decides from the stored values whether the offer still holds, shows the alert, and writes the
 * answer back to the store, where the answered flag stops later offers. The timer class knows
 * nothing of the store: it retries until its readiness callback agrees, then calls its ask
 * callback and stops. SendPhrasePrompt::ask therefore checks the stored conditions itself before
 * it opens an alert.
 */
#include "Sources/Quendra/Commands/SendPhraseOffer.hpp"

#include "Platform/AppKit/Panels.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

constexpr const char* kAnswered = "sendPhrasePromptAnswered";

// Lower-cased, blanks folded; a missing key or another type reads as empty.
std::string normalizedPhrase(const KeyValueStore& store, const std::string& key) {
    // "  Send   IT " is lower-cased, split into "send" and "it", and joined with single blanks to
    // "send it".
    return unicode::joined(unicode::splitAtWhitespace(unicode::lowercased(store.string(key).value_or(""))), " ");
}

std::string word(const KeyValueStore& store) { return unicode::lowercased(CommandWord::current(store)); }

}  // namespace

bool shouldOfferSendPhrase(const KeyValueStore& store) {
    // The comparisons settle what a missing value means: without "onboarded" there is no offer,
    // while a missing answer or "sendPhraseOn" does not prevent it.
    return store.boolValue("onboarded") == true && store.boolValue(kAnswered) != true &&
           store.boolValue("sendPhraseOn") != false && normalizedPhrase(store, "sendPhrase") == "send it";
}

namespace SendPhrasePrompt {

bool finishPhraseIsBlank(const KeyValueStore& store) { return normalizedPhrase(store, "finishPhrase").empty(); }

Message message(bool includeFinish, const std::string& commandWord) {
    const std::string w = unicode::lowercased(commandWord);
    const std::string send = w + " send", done = w + " done";
    std::string informative = "It won't go off by accident. ";
    if (includeFinish) informative += "You'll also get “" + done + "” to finish without sending. ";
    informative += "Switch?";
    return {"New: say “" + send + "” to send.", informative, "Switch to “" + send + "”", "Keep “send it”"};
}

void ask(appkit::Panels& panels, KeyValueStore& defaults, Settings& settings, const std::function<void()>& bringForward) {
    if (!shouldOfferSendPhrase(defaults)) return;
    const Message text = message(finishPhraseIsBlank(defaults), CommandWord::current(defaults));
    appkit::Alert alert{text.title, text.informative, {text.switchButton, text.keepButton},
                        appkit::AlertStyle::informational, 1};
    if (bringForward) bringForward();
    // Button 0 switches; any other result counts as keeping.
    const bool keep = panels.runModal(alert) != 0;
    const SendPhraseAnswer answer = answerSendPhraseOffer(keep, defaults);
    // The running application takes the new phrases at once.
    if (answer.sendPhrase) settings.sendPhrase = *answer.sendPhrase;
    // Empty when a finish phrase was already stored, which then stays in force.
    if (answer.finishPhrase) settings.finishPhrase = *answer.finishPhrase;
    appLog("send phrase offer answered: " + (keep ? std::string("kept send it") : "switched to " + settings.sendPhrase.get()));
}

}  // namespace SendPhrasePrompt

SendPhraseAnswer answerSendPhraseOffer(bool keep, KeyValueStore& store) {
    // Stored before the branch, so keeping ends the offer as well.
    store.set(DefaultsValue(true), kAnswered);
    if (keep) return {};
    const std::string w = word(store);
    std::optional<std::string> finish;
    if (SendPhrasePrompt::finishPhraseIsBlank(store)) finish = w + " done";
    store.set(DefaultsValue(w + " send"), "sendPhrase");
    if (finish) store.set(DefaultsValue(*finish), "finishPhrase");
    return {word(store) + " send", finish};
}

// alive_ holds this object's own address, which stays right because copying is deleted.
SendPhraseOffer::SendPhraseOffer(foundation::MainLoop& loop, std::function<bool()> readyToAsk,
                                 std::function<void()> ask)
    : loop_(loop), readyToAsk_(std::move(readyToAsk)), ask_(std::move(ask)),
      alive_(std::make_shared<SendPhraseOffer*>(this)) {}

SendPhraseOffer::~SendPhraseOffer() = default;

void SendPhraseOffer::scheduleSendPhraseOffer(int attempt) {
    // The timer gets a weak reference: once the offer is destroyed, lock() fails and a late tick
    // does nothing.
    std::weak_ptr<SendPhraseOffer*> weak = alive_;
    loop_.postAfter(attempt == 0 ? 5 : 10, [weak, attempt] {
        if (auto offer = weak.lock()) (*offer)->trySendPhraseOffer(attempt);
    });
}

void SendPhraseOffer::trySendPhraseOffer(int attempt) {
    // Asking ends the chain. Attempts run from 0 to 30, the last one 5 + 10 × 30 = 305 seconds
    // after the start.
    if (readyToAsk_()) ask_();
    else if (attempt < kLastAttempt) scheduleSendPhraseOffer(attempt + 1);
}

}  // namespace quendra
