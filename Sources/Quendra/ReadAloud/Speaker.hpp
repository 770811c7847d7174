#pragma once
// What a dictation asks of reading aloud: whether a read is going on (the system voice speaking
// or a natural-voice run), a read of a prepared text with its end and its notes for the bar,
// whether the natural voice it would take is still to be downloaded, whether a short message can
// be said now, the text being read with the position spoken, and stopping. Main loop only.
// Also which of the system's voices reads a text (`macVoice`, pure; any thread).
#include <functional>
#include <optional>
#include <string>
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
    // Notes for the recording bar.
    struct Note {
        enum class Kind { basicVoice, skipped };
        Kind kind = Kind::basicVoice;
        std::string language;  // basicVoice: the language's name
        int count = 0;         // skipped: pieces the natural voice failed to say in this read
        static Note basicVoice(std::string language) { return {Kind::basicVoice, std::move(language), 0}; }
        static Note skipped(int count) { return {Kind::skipped, {}, count}; }
        bool operator==(const Note&) const = default;
    };

    virtual ~Speaker() = default;
    virtual bool isReading() const = 0;
    virtual void stop() = 0;
    // Reads `text`; `announce` says "Reading." first, `keepClip` keeps a single short piece's
    // audio as its reply clip. The end comes through `onEnd` (once per system-voice utterance and
    // once per natural-voice run, so a read may report several ends), the notes through `onNote`.
    virtual void speak(const std::string& text, bool announce, bool keepClip) = 0;
    // True when `text` is for the natural voice but its pack is not downloaded yet.
    virtual bool waitsForNaturalVoice(std::string_view text) const = 0;
    // True when nothing is being read and a system voice exists for `text`'s language.
    virtual bool canSayNow(std::string_view text) const = 0;
    // The latest read's text and where in it (UTF-16 units) the voice is now; kept after the read.
    virtual const std::optional<std::string>& text() const = 0;
    virtual std::optional<long long> readAt() const = 0;

    std::function<void()> onEnd;
    std::function<void(const Note&)> onNote;

    // The system voice for `text`: of the text's language (novelty voices never), the best
    // quality first and, at equal quality, one of the synthesizer's own language and region;
    // with none of that language, the voice of the synthesizer's current language (may be none).
    static std::optional<avfoundation::Voice> macVoice(std::string_view text,
                                                       const avfoundation::SpeechSynthesizer& synthesizer,
                                                       const foundation::LanguagePreferences& preferences);
};

}  // namespace quendra::ReadAloud
