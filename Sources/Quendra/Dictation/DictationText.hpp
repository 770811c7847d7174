#pragma once
// The finish and send phrase at the end of a dictation: found in the final transcript and
// reconciled with what the live text ended with, plus the word tests the live checks share.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct EndPhraseOutcome {
    enum class Via { final, live, liveContradicted, none };
    std::string text;                   // what to deliver, the phrase removed
    std::optional<std::string> phrase;  // the phrase that ended the dictation
    bool send = false;                  // press Return after the paste
    Via via = Via::none;
    bool operator==(const EndPhraseOutcome&) const = default;

    // {"text","phrase"(when present),"send","via"}; `decode` throws on a malformed record.
    std::string encode() const;
    static EndPhraseOutcome decode(std::string_view json);
};

std::string_view rawValue(EndPhraseOutcome::Via via);

namespace DictationText {

// What the live text showed at its end (the delegate's liveEnding, liveAlone, liveBefore).
struct LiveEnding {
    std::optional<std::string> phrase;
    bool alone = false;
    std::optional<std::string> before;
};

// The final transcript's end-phrase outcome. Empty phrases are off.
EndPhraseOutcome process(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase,
                         const LiveEnding& live);

// Heard forms of "done" and of "send".
const std::vector<std::string>& doneSoundAlikes();
const std::vector<std::string>& sendSoundAlikes();

// The last word is a heard form of "done" (also "don't").
bool endsWithDoneSoundAlike(std::string_view text);
// The text before a sound-alike of the send phrase ending the text ("Okay. Power Central."),
// trimmed; with "power" the command word itself must be heard.
std::optional<std::string> soundAlikeSendAtEnd(std::string_view text, std::string_view sendPhrase);
// The text before the phrase heard loosely at the end: the command word within a small edit
// distance, "done" and "send" by their heard forms.
std::optional<std::string> soundAlikePhraseAtEnd(std::string_view text, std::string_view phrase);

// The text without command phrases (finish, send) repeated at its end.
std::string stripCommandPhrases(std::string_view text, std::string_view finishPhrase, std::string_view sendPhrase);
// The text without the command word and up to three words after it at its very end.
std::string cutCommandTail(std::string_view text);
// The final text before the phrase, found by the words the live text had just before it.
std::optional<std::string> anchorOnLiveWords(std::string_view text, const std::optional<std::string>& liveBefore,
                                             std::string_view livePhrase);
// The last two or three words of the final text are those the live text had before the phrase.
bool endsLikeLive(std::string_view text, const std::optional<std::string>& liveBefore);

// Whether the recording ended quietly: its last 2 s are below -40 dB, or 15 dB below the rest.
bool endedQuietly(const std::vector<float>& samples, int sampleRate);
// The loudest window level in dB between `from` and `to`; nothing when the range is empty.
std::optional<double> peakWindowLevel(const std::vector<float>& samples, size_t from, size_t to, size_t window);
// The notice for a send heard live that the final text did not confirm.
std::string contradictedSendNotice(std::string_view sendPhrase, bool quiet);

}  // namespace DictationText
}  // namespace quendra
