#pragma once
// Watching the live text of a recording for the finish and send phrase: a phrase found at the
// end ends a hands-free dictation after one or two agreeing checks, a send heard only as a
// sound-alike after two. Main thread only; the counts live between checks of one recording.
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct LiveEndPhrase {
    std::optional<std::string> phrase;
    int seen = 0;
    bool operator==(const LiveEndPhrase&) const = default;
    // Counts a phrase found at the end of the live text; the phrase once seen often enough.
    std::optional<std::string> update(const std::optional<std::string>& found, std::string_view finishPhrase,
                                      std::string_view sendPhrase);
};

struct LiveSoundAlikeSend {
    std::optional<std::vector<std::string>> last;
    int seen = 0;
    bool operator==(const LiveSoundAlikeSend&) const = default;
    // The heard words once two consecutive checks saw the same sound-alike send.
    std::optional<std::string> update(const std::optional<std::string>& liveText, std::string_view sendPhrase,
                                      std::string_view wakePhrase, std::string_view finishPhrase);
};

struct LiveEndingCheck {
    struct Decision {
        std::string phrase;  // the phrase, or the heard words of a sound-alike send
        bool isSend = false;
        bool soundAlike = false;
        bool operator==(const Decision&) const = default;
    };
    struct Phrases {
        std::string finish, send, wake;  // empty when off
    };
    struct Result {
        std::optional<Decision> decision;
        DictationText::LiveEnding ending;  // what the finish hands to the final decision
    };

    LiveEndPhrase endPhrase;
    LiveSoundAlikeSend soundAlike;
    bool operator==(const LiveEndingCheck&) const = default;

    // One live check of the live text; decisions only while hands-free.
    Result check(std::string_view liveText, const Phrases& phrases, bool handsFree, bool startedByWake);

    // The heard words of a sound-alike send at the end of the live text.
    static std::optional<std::string> soundAlikeSend(std::string_view liveText, std::string_view sendPhrase,
                                                     std::string_view wakePhrase, std::string_view finishPhrase);
};

namespace DictationText {
// 1 or 2: how many agreeing live checks a found phrase needs.
int liveChecksNeeded(std::string_view phrase, std::string_view finishPhrase, std::string_view sendPhrase);
std::optional<std::string> fuzzySendAtEnd(std::string_view liveText, std::string_view sendPhrase,
                                          std::string_view finishPhrase);
bool endsWithWakePhrase(const std::vector<std::string>& words, std::string_view wakePhrase);
std::string foldedKey(std::string_view phrase);
}  // namespace DictationText

}  // namespace quendra
