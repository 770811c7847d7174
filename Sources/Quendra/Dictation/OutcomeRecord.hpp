#pragma once
// The two notifications a finished dictation posts: "QuendraDictationHeard", the outcome record
// of every dictation and handled command, and "QuendraDictationDelivered" for a delivered text
// (or a send phrase said on its own).
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include <optional>
#include <string>

namespace foundation {
class NotificationCenter;
}

namespace quendra {

inline constexpr const char* dictationHeardNotification = "QuendraDictationHeard";
inline constexpr const char* dictationDeliveredNotification = "QuendraDictationDelivered";

struct OutcomeRecord {
    std::string heard;
    std::optional<EndPhraseOutcome> end;  // absent on the failure path
    std::string outcome;                  // "pasted", "sent-only", "command:privacy", ...
    std::string detail;
    bool wake = false;
    bool handsFree = false;

    // "send" or "finish" for a phrase found or kept, "contradicted", else "none".
    static std::string endWord(const std::optional<EndPhraseOutcome>& end);

    // Seven entries: "heard", "end", "outcome", "detail" as texts, "wake" and "handsFree" as
    // Booleans, and "endPhrase" as an optional text (empty without a phrase).
    void post(const foundation::NotificationCenter& center) const;
};

// Three Booleans under "handsFree", "sent" and "wake"; posted at once on the calling thread.
void postDictationNotice(const foundation::NotificationCenter& center, bool handsFree, bool sent, bool wake);

}  // namespace quendra
