// What the wake listener does with one stretch of speech: the busy gate, recognition, the
// retries of quiet and clipped speech, and the wake decision with its log line.
#include "Sources/Quendra/Hotkey/Listener.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Hotkey/DictationCancel.hpp"
#include "Sources/Quendra/Hotkey/PhraseStats.hpp"
#include "Sources/Quendra/Hotkey/WakeRetries.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Vocabulary/WakePhraseStart.hpp"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace quendra {

using foundation::fixedDecimal;

namespace {
constexpr int kChunk = WakeSegmenter::kChunk;
constexpr double kRate = 16000;
constexpr size_t kHandsFreeLook = 48000;  // the first 3 s of speech during a hands-free dictation
constexpr long long kEarlierTextChunks = 12;
constexpr const char* kHeldAction = "read or send";  // the hold marker read and send decisions share

std::string seconds1(const std::vector<float>& samples) { return fixedDecimal(double(samples.size()) / kRate, 1); }
std::string heardSuffix(bool detail, const std::string& heard) { return detail ? "\n  heard: " + heard : ""; }
std::string retrySuffix(bool detail, const std::optional<std::string>& retry) {
    return detail ? "\n  retry: " + retry.value_or("") : "";
}
std::string timingWord(bool final) { return final ? "after it ended" : "while speaking"; }

// The read phrase in the text: with reading on, the user's phrase, a built-in one or a known
// mishearing; with it off, only the user's phrase (then it is answered that reading is off).
bool heardRead(const std::string& text, const std::string& readPhrase, bool readOn) {
    if (readOn) return ReadAloud::isReadPhrase(text, readPhrase, true) || ReadAloud::isCommandRead(text, readPhrase);
    return ReadAloud::isReadPhrase(text, readPhrase, false);
}
}  // namespace

std::optional<bool> Listener::holdAction(int chunk, bool final) {
    if (wakeCommand_.stretch == chunk && wakeCommand_.acted) return true;
    if (wakeCommand_.stretch != chunk) wakeCommand_ = WakeCommand{chunk, std::nullopt, false};
    if (!final && wakeCommand_.previous != kHeldAction) {
        wakeCommand_.previous = kHeldAction;
        return false;
    }
    wakeCommand_.acted = true;
    return std::nullopt;
}

double Listener::delaySince(int chunk, std::chrono::steady_clock::time_point gatePassed) const {
    return double(stats_.chunks - chunk) * kChunk / kRate +
           foundation::secondsSince(gatePassed);
}

std::string Listener::lagSuffix() const {
    auto lag = audioLag();
    return lag ? ", lag " + fixedDecimal(*lag, 2) + "s" : "";
}

std::optional<std::string> Listener::recognise(const std::vector<float>& samples, const Phrases& settings) {
    if (!transcribe) return std::nullopt;
    auto text = transcribe(samples);
    if (!text || text->empty()) return std::nullopt;  // nothing recognised: no transcript
    return applyDictionary(*text, settings.dictionary);
}

bool Listener::checkWhileBusy(const std::string& reason, const std::vector<float>& samples, const std::string& phrase,
                              bool final, const Phrases& settings) {
    if (afterPause_ || !final) return false;
    ++stats_.ignored;
    appLog("listen test: speech not checked for a wake (" + reason + ", " + seconds1(samples) + "s)");
    if (reason == "reading aloud") {
        auto heard = recognise(levelForRecognition(samples).samples, settings);
        if (heard) {
            if (startsWithPhrase(*heard, phrase, {}) != PhraseStart::none)
                appLog("listen test: our own read-aloud voice matched the wake phrase");
            if (onHeardWhileReading) onOwner([this, text = *heard] { onHeardWhileReading(text); });
        }
    } else if (reason == "dictating hands-free") {
        std::vector<float> start(samples.begin(), samples.begin() + long(std::min(samples.size(), kHandsFreeLook)));
        if (auto heard = recognise(levelForRecognition(start).samples, settings)) {
            auto others = settings.others;
            for (const auto& cancel : DictationCancel::cancelPhrases()) others.push_back(cancel);
            if (startsWithPhrase(*heard, phrase, others) != PhraseStart::none && onWakeWhileBusy)
                onOwner([this] { onWakeWhileBusy(); });
        }
    }
    return false;
}

bool Listener::check(const std::vector<float>& samples, const std::string& phrase, int chunk, bool final,
                     std::optional<int>& heldAt) {
    struct Gate {
        std::optional<std::string> reason;
        Phrases settings;
    };
    auto gate = askOwner<Gate>([this] {
        return Gate{busyReason ? busyReason() : std::nullopt, phrases ? phrases() : Phrases{}};
    });
    if (!gate) return false;  // stopped
    auto& [reason, settings] = *gate;
    if (reason) return checkWhileBusy(*reason, samples, phrase, final, settings);
    const bool detail = settings.logDictatedText || appLogToStandardOutput;
    if (afterPause_) ++stats_.afterPause;
    const auto gatePassed = std::chrono::steady_clock::now();
    const auto [levelled, peakDB] = levelForRecognition(samples);
    auto text = recognise(levelled, settings);
    if (!text) {
        checked_ = Checked{std::nullopt, "no transcript", peakDB};
        if (final) appLog("listen test: speech not checked (no transcript, " + seconds1(samples) + "s)");
        return false;
    }
    std::string heard = *text;
    ++stats_.transcribed;
    stats_.asrMs += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - gatePassed).count();
    const auto& others = settings.others;
    const bool wholeFinal = final && !afterPause_;
    if (overrides && std::getenv("WAKE_TRACE"))
        foundation::writeAll(STDOUT_FILENO, "trace: " + fixedDecimal(double(stats_.chunks) * kChunk / kRate, 2) + "s " +
                                                (final ? "final" : "early") + " speech from chunk " +
                                                std::to_string(chunk) + ": " + heard + "\n");

    const bool readOn = overrides ? overrides->readOn : settings.readOn;
    bool read = heardRead(heard, settings.readPhrase, readOn);
    if (!read)
        if (auto later = sentenceWithPhrase(heard, phrase, false)) read = heardRead(*later, settings.readPhrase, readOn);
    if (read) {
        if (auto held = holdAction(chunk, final)) return *held;
        const std::string readName = commandWordDisplay(CommandWord::current()) + " Read";
        appLog("listen test: read phrase heard" + (readOn ? "" : " (" + readName + " is off)") + " " +
               fixedDecimal(delaySince(chunk, gatePassed), 2) + "s after speech started (" + timingWord(final) +
               lagSuffix() + "), no dictation" + heardSuffix(detail, heard));
        checked_ = Checked{heard, readOn ? "read phrase" : "read phrase (" + readName + " off)", peakDB};
        onOwner([this, readOn] {
            if (auto& act = readOn ? onRead : onReadOff) act();
        });
        return true;
    }
    if (onSend && saidOnItsOwn(heard, settings.activeSendPhrase, phrase)) {
        if (auto held = holdAction(chunk, final)) return *held;
        appLog("listen test: send phrase heard " + fixedDecimal(delaySince(chunk, gatePassed), 2) +
               "s after speech started (" + timingWord(final) + lagSuffix() + "), no dictation" +
               heardSuffix(detail, heard));
        checked_ = Checked{heard, "send phrase", peakDB};
        onOwner([this] { onSend(); });
        return true;
    }

    if (wholeFinal && startsWithPhrase(heard, phrase, others) == PhraseStart::none) {
        if (auto boost = boostQuietSpeech(samples)) {
            auto retry = recognise(boost->samples, settings);
            const bool woke = decideSegment(retry, phrase, others);
            appLog(quietRetryNote(woke, boost->peakDB, boost->gain) + heardSuffix(detail, heard) +
                   retrySuffix(detail, retry));
            if (woke && retry) heard = *retry;
        }
    }
    std::optional<std::string> previous;
    if (lastHeard_ && chunk <= lastHeard_->second + kEarlierTextChunks) previous = lastHeard_->first;
    if (wholeFinal) lastHeard_ = std::pair{heard, stats_.chunks};
    if (wholeFinal && !stretchBefore_.empty() && startsWithPhrase(heard, phrase, others) == PhraseStart::none &&
        heardPartWord(heard, phrase, peakDB)) {
        std::vector<float> longer = stretchBefore_;
        longer.insert(longer.end(), samples.begin(), samples.end());
        auto retry = recognise(levelForRecognition(longer).samples, settings);
        const bool woke = partWordRetryWakes(retry, phrase, others, previous);
        appLog("listen test: part-word retry (peak " + fixedDecimal(peakDB, 0) + " dB, " +
               fixedDecimal(double(stretchBefore_.size()) / kRate, 2) + "s earlier audio) -> " +
               (woke ? "WAKE" : "no wake") + heardSuffix(detail, heard) + retrySuffix(detail, retry));
        if (woke && retry) heard = *retry;
    }

    bool wakes = !afterPause_ || opensWithPhrase(heard, phrase, others);
    const std::optional<int> held = heldAt;
    heldAt.reset();
    const PhraseStart match = wakes ? startsWithPhrase(heard, phrase, others) : PhraseStart::none;
    if (match == PhraseStart::none) {
        wakes = false;
    } else if (match == PhraseStart::loose && !final && held != chunk) {
        heldAt = chunk;
        wakes = false;
    }
    if (!wakes) {
        checked_ = Checked{heard, "no wake", peakDB};
        if (final && !afterPause_) noWake(heard, phrase, chunk, peakDB, detail);
        return false;
    }
    const bool alone = !final && wakeAloneBeforePause(heard, phrase, others, endsInPause(samples));
    const double delay = delaySince(chunk, gatePassed);
    wake(heard, phrase, final, alone, held == chunk, peakDB, delay, detail);
    return true;
}

void Listener::wake(const std::string& heard, const std::string& phrase, bool final, bool alone, bool held,
                    double peakDB, double delay, bool detail) {
    ++stats_.wakes;
    checked_ = Checked{heard, "wake", peakDB};
    const bool afterSpeech = final && (!afterPause_ || afterPause_->ended);
    noteWake(stretchFirstChunk_ >= 1 ? std::optional<long long>((long long)(stretchFirstChunk_ - 1) * kChunk)
                                     : std::nullopt,
             afterSpeech);
    if (onWake) onOwner([this] { onWake(); });
    {
        std::lock_guard guard(lock_);
        lastWake_.delay = delay;
    }
    if (!appLogToStandardOutput) PhraseStats::record("wake", phrase, heard, delay);
    std::string line = "listen test: WAKE " + fixedDecimal(delay, 2) + "s after speech started (" +
                       (afterSpeech ? "after it ended" : "while speaking");
    if (alone) line += ", the word alone";
    if (held) line += ", held one check";
    if (afterPause_) line += ", after a pause " + fixedDecimal(afterPause_->into, 1) + "s into the speech";
    line += ", peak " + fixedDecimal(peakDB, 0) + " dB" + lagSuffix() + ")" + heardSuffix(detail, heard);
    appLog(line);
}

void Listener::noWake(const std::string& heard, const std::string& phrase, int chunk, double peakDB, bool detail) {
    if (onUtterance && askOwner<bool>([this, heard] { return onUtterance(heard); }).value_or(false)) return;
    if (!appLogToStandardOutput) PhraseStats::noteNearMiss(phrase, heard);
    const double seconds = double(stats_.chunks - chunk + 1) * kChunk / kRate;
    const std::string device = deviceName_ ? " on " + *deviceName_ : "";
    if (auto note = longSpeechNote(seconds, peakDB)) {
        appLog(*note + device + heardSuffix(detail, heard));
    } else if (detail) {
        appLog("listen test: no wake (peak " + fixedDecimal(peakDB, 0) + " dB)" + device + heardSuffix(detail, heard));
    }
}

}  // namespace quendra
