/*
 * Checks the pure decisions of call mode and voice warming with fixed inputs, and the wording of
 * the log notes about how warm the voice was. Each case hands its name, the actual value, the
 * expected value and the shared failure counter to a SelfTest helper. The cases differ in few
 * inputs at a time, so a failure points at the condition that changed.
 */
#include "Sources/Quendra/ReadAloud/ReadAloudSelfTest.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReadCallMode.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/ReadAloud/WhatToRead.hpp"

#include <numeric>

namespace quendra::ReadAloud {
namespace {

// A long post read at the slowest speed: about 10,000 characters at 12 a second.
constexpr double kLongReadSeconds = 10000.0 / 12.0;

}  // namespace

void callModeSelfTest(int& failures) {
    using namespace ReadCallMode;
    // Fixes the Bluetooth flag to true, leaving the age of the dictation, the held input and the
    // wake listener to vary.
    const auto airPods = [](double secondsAgo, bool held, bool listener) {
        return headsetDictation(true, secondsAgo, held, listener);
    };
    // One second is within kJustDictatedSeconds (3), so age alone is enough with both flags off.
    SelfTest::expectBool("read call mode: a read right after an AirPods dictation keeps them in call mode",
                         holdsForRead(airPods(1, false, false)), true, failures);
    // Six seconds is past the limit of 3, so only the held input can make this true.
    SelfTest::expectBool("read call mode: the input still open from that dictation (the bridge) keeps them in call mode",
                         holdsForRead(airPods(6, true, false)), true, failures);
    SelfTest::expectBool("read call mode: wake word listening on the AirPods (input open) keeps them in call mode",
                         holdsForRead(airPods(60, false, true)), true, failures);
    // The same 60 seconds as the case before, but without the listener, so nothing is left to
    // justify a hold.
    SelfTest::expectBool("read call mode: a read a minute after the dictation doesn't reopen the mic",
                         holdsForRead(airPods(60, false, false)), false, failures);
    SelfTest::expectBool("read call mode: no dictation yet, nothing open: nothing held", holdsForRead(std::nullopt),
                         false, failures);
    // Two checks are joined with "or", so both must be false. The other inputs are favourable (one
    // second ago, read asked for, phrase active), which leaves the missing headset as the sole
    // reason.
    SelfTest::expectBool("read call mode: a USB or built-in mic: nothing held",
                         holdsForRead(headsetDictation(false, 1, false, false)) || bridgesToRead(false, true, true),
                         false, failures);
    SelfTest::expectBool(
        "read call mode: a dictation that asked for a read keeps the headset input open until the read starts",
        bridgesToRead(true, true, true), true, failures);
    SelfTest::expectBool("read call mode: an ordinary dictation doesn't", bridgesToRead(true, false, true), false,
                         failures);
    SelfTest::expectBool("read call mode: Read Aloud off: no bridge", bridgesToRead(true, true, false), false, failures);
    // The waits spent looking for the selected text are added up, since the bridge has to last
    // through all of them in the worst case.
    const double findingTheText = std::accumulate(selectionWaits.begin(), selectionWaits.end(), 0.0);
    // Both comparisons go into one string, so a failure shows which one broke. The long read takes
    // 10000 / 12, about 833 seconds, which leaves some 67 seconds under the 900 second hold.
    // Changing either constant or the selection waits can fail this case.
    SelfTest::expectString("read call mode: the bridge covers finding the text and the hold outlasts a long read",
                           std::string(kBridgeSeconds > findingTheText ? "true" : "false") +
                               (kReadHoldSeconds > kLongReadSeconds ? " true" : " false"),
                           "true true", failures);
}

void warmSelfTest(int& failures) {
    const char* wake = "Power";
    const char* phrase = "power read";
    // Stands for a dictation started by the wake word with the read phrase switched on, so it goes
    // through isReadRequest.
    const auto wakeDictation = [&](const char* heard) { return asksToWarmVoice(heard, true, true, wake, phrase); };
    SelfTest::expectBool("read warm: \"Power read.\" in a wake dictation's live text starts loading the voice",
                         wakeDictation("Power read."), true, failures);
    // The wake word is absent from this text. isReadRequest also tries the text with the wake
    // phrase put in front, which makes "Power Read." out of it.
    SelfTest::expectBool("read warm: just \"read\" after the wake word starts it", wakeDictation("Read."), true, failures);
    // With startedByWake false the whole text goes straight to isReadPhrase, and no wake phrase is
    // added.
    SelfTest::expectBool("read warm: a hotkey dictation of \"read it out\" starts it",
                         asksToWarmVoice("Read it out.", true, false, wake, phrase), true, failures);
    // The text is one that would match, so the inactive read phrase is what decides.
    SelfTest::expectBool("read warm: Read Aloud off never loads the voice",
                         asksToWarmVoice("Power read.", false, true, wake, phrase), false, failures);
    // Containing "read" is not enough: the words around it match no phrase or filler, and one
    // unmatched stretch rejects the whole text.
    SelfTest::expectBool("read warm: a dictation that mentions reading doesn't (control)",
                         wakeDictation("Power, I read the paper this morning and it was good."), false, failures);
    SelfTest::expectBool("read warm: a tab command doesn't (control)", wakeDictation("Power, switch to tab GitHub."),
                         false, failures);
    SelfTest::expectBool("read warm: nothing heard yet doesn't (control)", wakeDictation(""), false, failures);
    // Times are printed with one decimal, so 2.43 becomes 2.4 and 0.91 becomes 0.9. These strings
    // pin the log wording exactly.
    SelfTest::expectString("read warm: log, warm before the read",
                           NaturalVoice::warmNote(2.43, "read phrase in live text", 0.91),
                           "voice was warm (prewarmed 2.4 s earlier on read phrase in live text, ready 0.9 s before the "
                           "read)",
                           failures);
    SelfTest::expectString("read warm: log, still loading when the read began",
                           NaturalVoice::stillLoadingNote("read phrase in live text", 0.62),
                           "voice still loading (prewarm on read phrase in live text started 0.6 s earlier)", failures);
    SelfTest::expectString("read warm: log, loaded already with no prewarm", NaturalVoice::kLoadedNote,
                           "voice was already loaded (no prewarm needed)", failures);
    SelfTest::expectString("read warm: log, cold", NaturalVoice::kColdNote, "voice cold (no prewarm), loading it now",
                           failures);
}

}  // namespace quendra::ReadAloud
