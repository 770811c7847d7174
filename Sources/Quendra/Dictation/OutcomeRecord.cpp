/*
 * Turns the end of a dictation into notifications: `post` sends the full record, with endWord
 * reducing the end phrase outcome to one word, and postDictationNotice sends three flags on its
 * own.
 */
#include "Sources/Quendra/Dictation/OutcomeRecord.hpp"

#include "Platform/Foundation/NotificationCenter.hpp"

namespace quendra {

std::string OutcomeRecord::endWord(const std::optional<EndPhraseOutcome>& end) {
    if (!end) return "none";
    switch (end->via) {
        // Where the phrase was found doesn't matter to listeners; the `send` flag alone picks the
        // word.
        case EndPhraseOutcome::Via::final:
        case EndPhraseOutcome::Via::live: return end->send ? "send" : "finish";
        case EndPhraseOutcome::Via::liveContradicted: return "contradicted";
        case EndPhraseOutcome::Via::none: break;
    }
    // Reached through `none`, which gives the same word as an absent outcome.
    return "none";
}

void OutcomeRecord::post(const foundation::NotificationCenter& center) const {
    // The ternary yields an empty optional when `end` is absent, so the "endPhrase" key is posted
    // either way.
    center.post(dictationHeardNotification, {{"heard", heard},
                                             {"end", endWord(end)},
                                             {"endPhrase", end ? end->phrase : std::optional<std::string>()},
                                             {"outcome", outcome},
                                             {"detail", detail},
                                             {"wake", wake},
                                             {"handsFree", handsFree}});
}

void postDictationNotice(const foundation::NotificationCenter& center, bool handsFree, bool sent, bool wake) {
    center.post(dictationDeliveredNotification, {{"handsFree", handsFree}, {"sent", sent}, {"wake", wake}});
}

}  // namespace quendra
