#pragma once
// Replaying recorded live transcripts, check by check, through the live end-phrase decision the
// recording makes every 0.25 s, and recorded final transcripts through the final decision: the
// helpers of the two replay suites of the self-test mode.
#include "Sources/Quendra/Dictation/DictationText.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace quendra {

struct EndPhraseOutcome;

namespace LiveEndingReplay {

struct Phrases {
    std::string done, send, wake;
};

// "none", or "send"/"finish", " at check " and the 1-based check, ": " and the decision
// ('phrase("quenny done", isSend: false)', 'soundAlikeSend("power of sand")').
std::string firstLiveDecision(const std::vector<std::string>& checks, const Phrases& phrases);
// Every send decision of the whole replay: 'check 3 "<live text>": <decision>'.
std::vector<std::string> liveSends(const std::vector<std::string>& checks, const Phrases& phrases);
// The text delivery would paste for the final transcript after one live text that ended in an
// end phrase; "live check didn't finish" when that text alone decides nothing.
std::string finalTextAfterLiveEnding(std::string_view live, std::string_view finalText, const Phrases& phrases);

// "via | sent true | text".
std::string describe(const EndPhraseOutcome& outcome);

// A sine of `seconds` at 16 kHz whose RMS level is `level` dB.
std::vector<float> testTone(double level, double seconds);
// One of the last three words is "send" or a sound-alike of it (the naive rule).
bool endsInSendWord(std::string_view text);
bool allEndInSendWord(const std::vector<std::string>& texts);
// Per check, "-" or the words of a sound-alike send of "power send" that fired; joined by " / ".
std::string soundAlikeSendTrace(const std::vector<std::string>& checks);

}  // namespace LiveEndingReplay

namespace LiveWakePreview {
// The live end-phrase replay suite: prints its checks and summary; true when none failed.
bool replaySelfTest();
// The live send replay checks, counted into the harness's failures.
void liveSendReplayTest(int& failures);
}  // namespace LiveWakePreview

}  // namespace quendra
