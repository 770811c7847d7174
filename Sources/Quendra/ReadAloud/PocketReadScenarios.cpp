/*
 * Acts out whole reads and whole playbacks synchronously, so that a check can look at finished
 * results. On the reading side, a voice supplies the callbacks the piece reader drives and records
 * what was said, skipped and logged as the reader calls them. On the playback side, a trial queues
 * buffers on the player, lets the recording output play some, disturbs it, and moves the clock by
 * hand. The loop has to be drained after such steps, because work posted to it runs only then.
 */
#include "Sources/Quendra/ReadAloud/PocketReadScenarios.hpp"

#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"

#include <algorithm>
#include <chrono>

namespace quendra::PocketRead {

std::vector<std::string> testPieces() {
    std::vector<std::string> all;
    for (int number = 0; number < 8; ++number)
        all.push_back("Piece number " + std::to_string(number) +
                      " has a few words in it, and then some more words after the comma, so it can be cut.");
    return all;
}

bool partsOfPiece(const std::vector<std::string>& texts, const std::vector<std::string>& pieces, std::size_t index) {
    // The order matters: no texts count as true even when the index is out of range, and the range
    // test must come before `pieces[index]` is read.
    if (texts.empty()) return true;
    if (index >= pieces.size()) return false;
    return std::all_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return pieces[index].find(text) != std::string::npos; });
}

bool allEndAtClause(const std::vector<std::string>& texts) {
    return std::all_of(texts.begin(), texts.end(), [](const std::string& text) {
        // The empty test comes first because `back()` on an empty string is undefined. An empty
        // list passes, so callers that need at least one text must check that themselves.
        return !text.empty() && (text.back() == ',' || text.back() == ':' || text.back() == '.');
    });
}

bool allWithinWeight(const std::vector<std::string>& texts) {
    return std::all_of(texts.begin(), texts.end(),
                       [](const std::string& text) { return weight(text) <= readingWeight; });
}

ReadSteps ScriptedVoice::steps() {
    // The callbacks capture `this`, so the voice must stay alive and in place while the reader
    // holds these steps.
    return {[this](const std::vector<Piece>& queue, std::function<void(Outcome)> answer) {
                // `calls` counts queues handed over, not pieces. With `startFailures` at 1, the
                // first call compares 0 < 1 and fails, and the second compares 1 < 1 and goes on
                // to speak.
                if (calls++ < startFailures) return answer(Outcome::notStarted(startReason));
                for (std::size_t index = 0; index < queue.size(); ++index) {
                    // The reported index is relative to this queue, not to the whole text. Pieces
                    // before it are already in `said`, and nothing after it is tried.
                    if (fails(queue[index], restarts)) return answer(Outcome::failed(int(index), failReason));
                    said.push_back(queue[index].text);
                }
                answer(Outcome::finished());
            },
            [this](std::function<void()> done) {
                ++restarts;
                done();
            },
            [this](const std::string& text) { skippedNow.push_back(text); },
            [this](const std::string& message) { logs.push_back(message); }};
}

ReadResult ScriptedVoice::read(const std::vector<std::string>& pieces) {
    ReadResult result;
    PocketRead::read(pieces, steps(), [&](ReadResult got) { result = std::move(got); });
    return result;
}

}  // namespace quendra::PocketRead

namespace quendra {
namespace {

std::vector<int> asNumbers(const std::vector<float>& tags) {
    std::vector<int> numbers;
    for (const float tag : tags) numbers.push_back(static_cast<int>(tag));
    return numbers;
}

}  // namespace

VoicePlaybackPair::VoicePlaybackPair(long long startSeconds)
    : clock(std::chrono::system_clock::time_point(std::chrono::seconds(startSeconds))) {}

void VoicePlaybackPair::begin() {
    player.begin([this] { ended = true; });
}

void VoicePlaybackPair::drain() { loop.runPending(); }

void VoicePlaybackPair::play(std::size_t count) {
    output.play(count);
    drain();
}

void VoicePlaybackPair::playAll() { play(output.queue.size()); }

void VoicePlaybackPair::later(double seconds) {
    clock.advance(seconds);
    drain();
}

void VoicePlaybackPair::allScheduled() {
    player.allScheduled = true;
    if (player.speed > 1) output.setRate(player.speed);
    player.finishIfDone();
    drain();
}

std::vector<float> pocketTestBuffer(float value) { return std::vector<float>(1920, value); }

DeviceChangeTrial pocketDeviceChangeTrial(bool notice, bool deadOutput, const std::vector<float>& buffer) {
    VoicePlaybackPair trial(2'000'000);
    trial.begin();
    for (int index = 0; index < 12; ++index) trial.player.schedule(buffer, {}, index == 0);
    trial.playAll();
    for (int index = 0; index < 6; ++index) trial.player.schedule(buffer, {}, index == 0);
    // The flag is set directly, without the wrapper's finishing step, because six buffers still
    // have to be waiting when the output goes.
    trial.player.allScheduled = true;
    trial.drain();
    const double changedAt = trial.clock.monotonicSeconds();
    if (notice)
        trial.output.deviceChange();
    else
        trial.output.silentStop();
    if (deadOutput) trial.output.swallow = true;
    // The limit ends the trial when the read never does: 40 s in steps of 0.25 s is 160 rounds.
    while (!trial.ended && trial.clock.monotonicSeconds() - changedAt < 40) {
        trial.clock.advance(0.25);
        if (!deadOutput) trial.output.playAll();
        trial.player.checkProgress();
        trial.drain();
    }
    return {trial.output.played, trial.ended, trial.clock.monotonicSeconds() - changedAt};
}

RouteChangeTrial pocketRouteChangeTrial(bool watchdogFirst) {
    VoicePlaybackPair trial(3'000'000);
    trial.begin();
    // Each buffer is filled with its own number, so what was heard can be turned back into buffer
    // numbers. Small whole numbers are exact in a float, so the later cast to int loses nothing.
    for (int number = 1; number <= 12; ++number)
        trial.player.schedule(std::vector<float>(1920, float(number)), {}, number == 1 || number == 7);
    trial.player.allScheduled = true;
    trial.play(6);
    trial.later(2);
    trial.play(3);
    // Taken before either disturbance, so a buffer played between the watchdog's restart and the
    // device change also counts as heard after.
    const std::size_t before = trial.output.heard.size();
    if (watchdogFirst) {
        trial.output.silentStop();
        trial.player.checkProgress();
        trial.drain();
        trial.play(1);
        trial.later(1);
    }
    trial.output.deviceChange();
    trial.drain();
    trial.playAll();
    const auto heard = asNumbers(trial.output.heard);
    return {{heard.begin() + static_cast<std::ptrdiff_t>(before), heard.end()}, heard, trial.ended};
}

}  // namespace quendra
