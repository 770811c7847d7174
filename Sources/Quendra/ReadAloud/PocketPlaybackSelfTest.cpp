// The playback group of the natural-reading suite: a real player on a recording output under a
// clock moved by hand, through a device change, an output that plays nothing, slow generation,
// a route change in the middle of a sentence and a read with nothing in its way.
#include "Sources/Quendra/ReadAloud/PocketReadSelfTest.hpp"

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadChecks.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadScenarios.hpp"

#include <algorithm>
#include <numeric>

namespace quendra::PocketRead {
namespace {

constexpr long long kClockStart = 1'000'000;
const float kTestSample = 0.1f;

// Drains once after the whole batch, not after each buffer. The last argument is false for all of
// them, unlike buffers 1 and 7 in plainReadChecks.
void scheduleTestBuffers(VoicePlaybackPair& pair, int count) {
    for (int index = 0; index < count; ++index) pair.player.schedule(pocketTestBuffer(kTestSample), {}, false);
    pair.drain();
}

void deviceChangeChecks(int& failures) {
    VoicePlaybackPair pair(kClockStart);
    pair.begin();
    scheduleTestBuffers(pair, 7);
    pair.playAll();
    pair.output.deviceChange();
    pair.drain();
    scheduleTestBuffers(pair, 48);
    pair.playAll();
    pair.allScheduled();
    // The jump of 30 s and the progress check give the watchdog its chance, so the first check
    // below shows that the read ends at all. How soon it ends is left to deviceChangeTrialChecks
    // with its limit of 3 s.
    pair.later(30);
    pair.player.checkProgress();
    pair.drain();
    readTestCheckBool("pocket playback: a device change mid-read: the read still ends", pair.ended, true, failures);
    readTestCheckBool("pocket playback: a device change mid-read: the output is started again", pair.output.starts > 1,
                      true, failures);
    // More than 47 means at least 48, as many buffers as were scheduled after the change.
    readTestCheckBool("pocket playback: a device change mid-read: the pieces after it are played",
                      pair.output.played > 47, true, failures);
}

// Tries the watchdog from both sides: with an output that plays nothing, the read must still be
// open after 1 s and be over once 31 s have passed.
void watchdogChecks(int& failures) {
    VoicePlaybackPair pair(kClockStart);
    pair.begin();
    scheduleTestBuffers(pair, 54);
    pair.playAll();
    // Set after playAll, so the first 54 buffers play normally and only the 6 scheduled next meet
    // the silent output.
    pair.output.swallow = true;
    scheduleTestBuffers(pair, 6);
    pair.allScheduled();
    pair.later(1);
    pair.player.checkProgress();
    pair.drain();
    readTestCheckBool("pocket playback: no progress for 1 s isn't a stall yet", pair.ended, false, failures);
    pair.later(30);
    pair.player.checkProgress();
    pair.drain();
    readTestCheckBool("pocket playback: no progress for 30 s: the watchdog ends the read", pair.ended, true, failures);
}

// Slow generation leaves the player idle between buffers, and that must not be taken for a stall.
// The clock passes 20 gaps of 5 s and 20 steps of 0.08 s, 101.6 s in all, far more than the wait
// that ends the read in watchdogChecks. Here, though, a buffer is played between the gaps, and
// allScheduled hasn't been called yet.
void slowGenerationChecks(int& failures) {
    VoicePlaybackPair pair(kClockStart);
    pair.begin();
    const auto oneMore = [&pair] {
        scheduleTestBuffers(pair, 1);
        pair.later(0.08);
        pair.playAll();
    };
    oneMore();
    for (int gap = 0; gap < 20; ++gap) {
        pair.later(5);
        pair.player.checkProgress();
        pair.drain();
        // No buffer follows the last gap, so nothing is left to play when allScheduled is called
        // below, and that call has to end the read by itself.
        if (gap < 19) oneMore();
    }
    // Two facts in one text: the read is still open, and the output was started just once, so no
    // gap led to a restart.
    readTestCheckString("pocket playback: slow generation with gaps isn't cut",
                        std::string(pair.ended ? "true " : "false ") + std::to_string(pair.output.starts), "false 1",
                        failures);
    pair.allScheduled();
    readTestCheckBool("pocket playback: slow generation ends when it's done", pair.ended, true, failures);
}

// Keeps the two facts apart, so that a failed check shows whether the read didn't end or ended too
// late. Exactly 3 s counts as too late.
std::string underThree(const DeviceChangeTrial& trial) {
    return std::string(trial.ended ? "true" : "false") + (trial.secondsAfter < 3 ? " true" : " false");
}

// In these trials the first argument says whether the output gives notice of the change, the
// second whether it plays nothing once it is started again.
void deviceChangeTrialChecks(int& failures) {
    const auto withNotice = pocketDeviceChangeTrial(true, false, pocketTestBuffer(kTestSample));
    readTestCheckString("pocket playback: device change mid-read with audio waiting: the read ends in under 3 s",
                        underThree(withNotice), "true true", failures);
    readTestCheckInt("pocket playback: device change mid-read with audio waiting: the waiting audio is played, not "
                     "skipped",
                     withNotice.played, 30, failures);
    // The time is only printed, so a read that drifts towards 3 s can be noticed while the check
    // above still passes.
    readTestInfo("pocket playback: device change mid-read: ended " + foundation::fixedDecimal(withNotice.secondsAfter, 2) +
                 "s after it");
    const auto silent = pocketDeviceChangeTrial(false, false, pocketTestBuffer(kTestSample));
    readTestCheckString("pocket playback: the output stops without a notice, audio waiting: it is started again and the "
                        "read ends in under 3 s",
                        underThree(silent) + " " + std::to_string(silent.played), "true true 30", failures);
    // The number of buffers played isn't checked here, since the restarted output plays nothing;
    // what counts is that the read doesn't hang.
    const auto dead = pocketDeviceChangeTrial(true, true, pocketTestBuffer(kTestSample));
    readTestCheckString("pocket playback: device change, and the restarted output plays nothing: the read still ends in "
                        "under 3 s",
                        underThree(dead), "true true", failures);
    readTestInfo("pocket playback: dead output after a device change: ended " +
                 foundation::fixedDecimal(dead.secondsAfter, 2) + "s after it");
}

void routeChangeChecks(int& failures) {
    const std::vector<int> cutSentence{7, 8, 9, 10, 11, 12};
    const auto plain = pocketRouteChangeTrial(false);
    // What is heard after the change must be exactly 7 to 12. The next two checks take the same
    // demand apart, so the printed lines tell a lost frame from an earlier sentence that is played
    // again.
    readTestCheckValue("pocket playback: route change mid-sentence: goes back to the start of the cut sentence",
                       plain.heardAfter, cutSentence, failures);
    readTestCheckBool("pocket playback: route change mid-sentence: no word of it is lost (every frame of the cut "
                      "sentence plays after the change)",
                      std::all_of(cutSentence.begin(), cutSentence.end(),
                                  [&](int number) {
                                      return std::find(plain.heardAfter.begin(), plain.heardAfter.end(), number) !=
                                             plain.heardAfter.end();
                                  }),
                      true, failures);
    readTestCheckBool("pocket playback: route change mid-sentence: the sentence before it isn't played again",
                      std::any_of(plain.heardAfter.begin(), plain.heardAfter.end(), [](int number) { return number < 7; }),
                      false, failures);
    readTestCheckBool("pocket playback: route change mid-sentence: the read still ends", plain.ended, true, failures);
    const auto afterWatchdog = pocketRouteChangeTrial(true);
    const auto& heard = afterWatchdog.heardAfter;
    // Two restarts can leave frames from the first one at the front, so only the last six are
    // compared. The min keeps the range inside a list shorter than six, which then fails the
    // comparison instead of being read out of bounds.
    readTestCheckValue("pocket playback: watchdog restart then the device-change notice: the last restart still goes "
                       "back to the start of the cut sentence",
                       std::vector<int>(heard.end() - std::min<std::ptrdiff_t>(6, std::ssize(heard)), heard.end()),
                       cutSentence, failures);
}

void plainReadChecks(int& failures) {
    VoicePlaybackPair pair(kClockStart);
    pair.begin();
    // Each buffer is filled with its own number, so the output's record can be read back as the
    // order of play; whole numbers this small pass through float unchanged. Buffers 1 and 7 carry
    // the flag, which parts the twelve into two groups of six.
    for (int number = 1; number <= 12; ++number)
        pair.player.schedule(std::vector<float>(1920, float(number)), {}, number == 1 || number == 7);
    pair.drain();
    // Called before playAll: the player already knows that no more will come while buffers still
    // wait, and must not drop them for that.
    pair.allScheduled();
    pair.playAll();
    std::vector<int> heard, all(12);
    for (const float tag : pair.output.heard) heard.push_back(static_cast<int>(tag));
    std::iota(all.begin(), all.end(), 1);
    readTestCheckString("pocket playback: no device change: every frame once, in order",
                        std::string(pair.ended ? "true " : "false ") + printedList(heard), "true " + printedList(all),
                        failures);
}

}  // namespace

// Each group sets up its own player or trial and hands on nothing but the failure count, so a new
// group can be added at any place; the order here is the order of the printed lines.
void playbackChecks(int& failures) {
    deviceChangeChecks(failures);
    watchdogChecks(failures);
    slowGenerationChecks(failures);
    deviceChangeTrialChecks(failures);
    routeChangeChecks(failures);
    plainReadChecks(failures);
}

}  // namespace quendra::PocketRead
