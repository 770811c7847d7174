#pragma once
// What a dictation asks of reading aloud: whether a read is going on (the system voice speaking
// or a natural-voice run), and stopping it. Main loop only. Also which of the system's voices
// reads a text (`macVoice`, pure; any thread).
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

class Speaker {
public:
    virtual ~Speaker() = default;
    virtual bool isReading() const = 0;
    virtual void stop() = 0;

    // The system voice for `text`: of the text's language (novelty voices never), the best
    // quality first and, at equal quality, one of the synthesizer's own language and region;
    // with none of that language, the voice of the synthesizer's current language (may be none).
    static std::optional<avfoundation::Voice> macVoice(std::string_view text,
                                                       const avfoundation::SpeechSynthesizer& synthesizer,
                                                       const foundation::LanguagePreferences& preferences);
};

}  // namespace quendra::ReadAloud
