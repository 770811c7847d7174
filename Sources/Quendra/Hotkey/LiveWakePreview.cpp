#include "Sources/Quendra/Hotkey/LiveWakePreview.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Vocabulary/PhraseSpotter.hpp"

namespace quendra::LiveWakePreview {

Step step(std::string_view after) {
    auto points = unicode::codePoints(after);
    size_t skip = 0;
    while (skip < points.size() && (unicode::isWhitespace(points[skip]) || unicode::isPunctuation(points[skip]))) ++skip;
    if (skip == points.size()) return NothingYet{};
    return Show{unicode::uppercasingFirstCharacter(unicode::utf8(std::u32string_view(points).substr(skip)))};
}

Step preview(std::string_view live, std::string_view wakePhrase, size_t wakeAudioSamples) {
    auto matches = spotPhrase(live, wakePhrase, 2);
    if (!matches.empty()) return step(matches.front().rest);
    if (wakeAudioSamples > 0) return AfterWakeAudio{wakeAudioSamples};
    return Show{std::string(live)};
}

}  // namespace quendra::LiveWakePreview
