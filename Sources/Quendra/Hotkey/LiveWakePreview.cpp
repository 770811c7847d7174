/*
 * Strips the wake phrase from live text for display, or asks for a new transcript without the
 * listener's audio when the phrase isn't found.
 */
#include "Sources/Quendra/Hotkey/LiveWakePreview.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra::LiveWakePreview {

Step step(std::string_view after) {
    std::string shown = unicode::droppingLeading(after, unicode::isWhitespaceOrPunctuation);
    if (shown.empty()) return NothingYet{};
    return Show{unicode::uppercasingFirstCharacter(shown)};
}

Step preview(std::string_view live, std::string_view wakePhrase, size_t wakeAudioSamples) {
    auto matches = spotPhrase(live, wakePhrase, 2);
    if (!matches.empty()) return step(matches.front().rest);
    // Calling again with 0 samples ends in Show, so a repeated transcript can't ask for another
    // one.
    if (wakeAudioSamples > 0) return AfterWakeAudio{wakeAudioSamples};
    return Show{std::string(live)};
}

}  // namespace quendra::LiveWakePreview
