#pragma once
// The one-time offer to users whose send phrase is still the plain words "send it": an alert a
// few seconds after launch asks whether to switch to the send phrase made from the command word
// (with a finish phrase too when they have none). Either answer is remembered under
// "sendPhrasePromptAnswered", so the alert never comes back. Main loop only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace appkit {
class Panels;
}
namespace foundation {
class MainLoop;
}

namespace quendra {

class KeyValueStore;
class Settings;

// Onboarded, not answered yet, sending not switched off, and the send phrase is "send it"
// whatever its capitals and blanks.
bool shouldOfferSendPhrase(const KeyValueStore& store);

namespace SendPhrasePrompt {

struct Message {
    std::string title, informative, switchButton, keepButton;
    bool operator==(const Message&) const = default;
};

bool finishPhraseIsBlank(const KeyValueStore& store);
// `word` is the command word in force, lower-cased inside.
Message message(bool includeFinish, const std::string& word);

// Shows the alert when the offer still holds, records the answer, hands the new phrases to the
// settings and logs the answer. `bringForward` brings the application to the front first.
void ask(appkit::Panels& panels, KeyValueStore& defaults, Settings& settings,
         const std::function<void()>& bringForward = {});

}  // namespace SendPhrasePrompt

// The phrases an answer wrote: none when the user kept "send it".
struct SendPhraseAnswer {
    std::optional<std::string> sendPhrase, finishPhrase;
    bool operator==(const SendPhraseAnswer&) const = default;
};
SendPhraseAnswer answerSendPhraseOffer(bool keep, KeyValueStore& store);

// The tries of one launch: the first 5 seconds after `scheduleSendPhraseOffer(0)`, each later one 10 seconds
// after the one before, until the application is idle with the setup window closed; after the
// thirtieth later try the offer waits for the next launch. Destroying it drops pending tries.
class SendPhraseOffer {
public:
    SendPhraseOffer(foundation::MainLoop& loop, std::function<bool()> readyToAsk, std::function<void()> ask);
    ~SendPhraseOffer();
    SendPhraseOffer(const SendPhraseOffer&) = delete;
    SendPhraseOffer& operator=(const SendPhraseOffer&) = delete;

    static constexpr int kLastAttempt = 30;

    void scheduleSendPhraseOffer(int attempt);
    void trySendPhraseOffer(int attempt);

private:
    foundation::MainLoop& loop_;
    std::function<bool()> readyToAsk_;
    std::function<void()> ask_;
    std::shared_ptr<SendPhraseOffer*> alive_;
};

}  // namespace quendra
