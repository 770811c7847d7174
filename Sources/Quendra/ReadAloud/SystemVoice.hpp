#pragma once
// Which of the system's voices reads a text: one of the text's language (novelty voices never),
// the best quality first and, at equal quality, one of the synthesizer's own language and region.
#include <optional>
#include <string_view>

namespace avfoundation {
class SpeechSynthesizer;
struct Voice;
}  // namespace avfoundation
namespace foundation {
class LanguagePreferences;
}

namespace quendra::ReadAloud {

// With no voice of the text's language, the voice of the synthesizer's current language (which
// may be none).
std::optional<avfoundation::Voice> macVoice(std::string_view text, const avfoundation::SpeechSynthesizer& synthesizer,
                                            const foundation::LanguagePreferences& preferences);

}  // namespace quendra::ReadAloud
