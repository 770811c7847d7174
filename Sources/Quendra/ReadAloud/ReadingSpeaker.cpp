/*
 * Picks a voice for each text and drives the two ways of speaking: samples through the player, and
 * utterances queued for the system voice. `speak` stops what is playing, asks
 * `naturalVoiceChoice`, then answers from a clip, queues utterances or hands over to
 * `readWithNaturalVoice`. Callbacks arrive after the call that set them up, so they hold a weak
 * pointer to `alive_` and compare a run number (`pocketRun_` or `macRun_`) before they touch the
 * state of a read. A stop changes those numbers first, which turns late callbacks of the old read
 * into no-ops for the new one.
 */
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"

#include "Platform/AVFoundation/Playback/SpeechSynthesizer.hpp"
#include "Platform/CoreAudio/SystemSound.hpp"
#include "Platform/Foundation/Calendar/LocaleFormat.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Locale.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Unicode/UTF16Offsets.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/ReadAloud/EngineOutput.hpp"
#include "Sources/Quendra/ReadAloud/VoicePlayer.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

#include <future>

namespace quendra {
namespace {

const char* const kReading = "Reading.";

}  // namespace

std::string Speaker::Choice::logText() const {
    if (pack && !waits)
        return pack->engine + " (" + pack->language + ")";
    if (pack) return "wait for the natural voice (" + pack->language + "): " + reason;
    return "apple (" + reason + ")";
}

Speaker::Speaker(Services services)
    : services_(std::move(services)),
      output_(std::make_unique<EngineOutput>(services_.audio)),
      player_(std::make_unique<VoicePlayer>(*output_, services_.mainLoop, services_.clock)) {}

// Tells work still on the voice queue that its run is over. Callbacks on the main loop need no
// such flag: `alive_` goes with the object and their weak pointers expire.
Speaker::~Speaker() {
    if (runStopped_) *runStopped_ = true;
    macUtterances_.clear();
}

// Posts a marker behind the work already queued and blocks until it has run, so the marker may
// borrow the local promise by reference. Calling this from the voice queue itself would wait for
// ever on a serial queue.
void Speaker::waitForVoiceWork() const {
    std::promise<void> done;
    auto ran = done.get_future();
    services_.voiceQueue->post([&done] { done.set_value(); });
    ran.wait();
    services_.voice.waitForQueuedWork();
}

// Both objects are allocated once and not deleted, so references to them hold until the process
// ends and the destructor does not run at exit.
Speaker& Speaker::shared() {
    static auto* const preferences = new foundation::EnvironmentLanguagePreferences();
    static auto* const speaker = new Speaker({foundation::RunLoop::main(), foundation::SystemClock::shared(),
                                              std::make_shared<foundation::SerialQueue>("Quendra.naturalVoice"),
                                              coreaudio::systemAudioOutput(), coreaudio::systemSpeechSynthesizer(),
                                              *preferences, Settings::shared(), NaturalVoice::shared(), {}});
    return *speaker;
}

void Speaker::log(const std::string& line) const {
    if (services_.log)
        services_.log(line);
    else
        appLog(line);
}

ReadingSpeed Speaker::speed() const { return speedOverride.value_or(services_.settings.readingSpeed.get()); }

// Waiting utterances count as well, so the answer stays true in the gap between "Reading." and the
// text.
bool Speaker::isReading() const {
    return pocketRun_.has_value() || !macUtterances_.empty() || services_.synthesizer.isSpeaking();
}

bool Speaker::canSayNow(std::string_view text) const {
    return !isReading() && ReadAloud::Speaker::macVoice(text, services_.synthesizer, services_.preferences).has_value();
}

// The order of the checks decides the reason given: the user's switches come before the language,
// and the language before the download. `noVoiceFor` is filled just when the language has no pack,
// for example "de" for a German text, and `speak` relies on that for its note and for the English
// clip.
Speaker::Choice Speaker::naturalVoiceChoice(std::string_view text) const {
    if (!NaturalVoice::isAllowed()) return {std::nullopt, "natural voice off", false, std::nullopt};
    if (services_.settings.systemVoiceChosen.get())
        return {std::nullopt, "the system voice chosen in Settings", false, std::nullopt};
    const std::string code = ReadAloud::language(
        text, ReadAloud::preferredLanguageCode(services_.preferences, services_.synthesizer.currentLanguageCode()));
    const auto found = NaturalVoice::readingPack(code, services_.settings);
    if (!found) return {std::nullopt, "no natural voice for " + code, false, code};
    const auto& pack = *found;
    if (NaturalVoice::isInstalled(pack)) return {pack, "", false, std::nullopt};
    if (services_.settings.appleVoiceUntilDownload.get())
        return {std::nullopt, "natural voice " + code + " not downloaded yet, kept the Apple voice until then", false,
                std::nullopt};
    // The pack is returned although it can't speak yet; callers must look at `waits` before using
    // it.
    return {pack, "natural voice " + code + " not downloaded", true, std::nullopt};
}

void Speaker::speak(const std::string& text, bool announce, bool keepClip) {
    text_ = text;
    readAt_.reset();
    pieceCursor_ = 0;
    // Stopping comes before the new choice is made and logged, so the log shows the old read's
    // stop first.
    stop();
    const Choice choice = naturalVoiceChoice(text);
    log("read aloud voice: " + choice.logText());
    lastChoice_ = choice;
    // A pack still to be downloaded counts as none, so the system voice reads the text.
    const std::optional<NaturalVoice::Pack> pack = choice.waits ? std::nullopt : choice.pack;

    // If the clip can't be played, control falls through to an ordinary read of the same text.
    if (!announce && pack && PocketRead::isClipText(text))
        if (auto clip = PocketRead::existingClip(*pack, text); clip && playClip(std::move(*clip), {})) {
            log("read aloud voice: said from its clip (" + std::to_string(unicode::characterCount(text)) +
                " chars), no voice to load");
            return;
        }

    // What opens the read: nothing, the system voice, or the clip of "Reading." of a pack.
    enum class Plan { none, silent, mac, clip };
    Plan plan = Plan::none;
    std::optional<NaturalVoice::Pack> clipPack;
    if (announce) {
        if (pack) {
            plan = PocketRead::existingClip(*pack, kReading) ? Plan::clip : Plan::silent;
            // Set for the silent plan too, but read back just when the plan is a clip.
            clipPack = pack;
        } else if (const auto english = NaturalVoice::readingPack("en", services_.settings);
                   english && choice.noVoiceFor && NaturalVoice::isAllowed() && NaturalVoice::isInstalled(*english) &&
                   PocketRead::existingClip(*english, kReading)) {
            // Needs `noVoiceFor`, so a user who turned the natural voice off or chose the system
            // voice doesn't hear the English clip.
            plan = Plan::clip;
            clipPack = english;
        } else {
            plan = Plan::mac;
        }
        const char* how = plan == Plan::silent ? "not said (no clip yet)"
                          : plan == Plan::mac  ? "in the Mac's voice"
                          : pack               ? "from the natural voice's clip"
                                               : "from the natural voice's clip, then the Mac's voice reads";
        log(std::string("read aloud: \"") + kReading + "\" " + how);
    }

    if (choice.noVoiceFor && onNote) {
        const auto name = foundation::languageDisplayName(*choice.noVoiceFor, foundation::currentFormattingLocale());
        onNote(Note::basicVoice(name.value_or(*choice.noVoiceFor)));
    }

    if (!pack) {
        if (plan == Plan::clip)
            if (auto clip = PocketRead::existingClip(*clipPack, kReading);
                clip && playClip(std::move(*clip), [this, alive = std::weak_ptr<int>(alive_), text] {
                    // Runs when the clip has ended, so the two voices don't overlap.
                    if (alive.lock()) sayWithMacVoice(text);
                }))
                return;
        // Also reached when the clip is gone or wouldn't start; the system voice then says
        // "Reading." itself. Both utterances report an end, so such a read calls `onEnd` twice.
        if (plan != Plan::none) sayWithMacVoice(kReading);
        sayWithMacVoice(text);
        return;
    }
    std::optional<std::vector<float>> announcement;
    if (plan == Plan::clip) announcement = PocketRead::existingClip(*pack, kReading);
    readWithNaturalVoice(text, *pack, std::move(announcement), keepClip);
}

// Emptying the pack makes a second call do nothing, so the voice is told once per read.
void Speaker::finishedWith(std::optional<NaturalVoice::Pack>& pack) {
    if (!pack) return;
    services_.voice.finishedReading(*pack, NaturalVoice::keepReadyOverride());
    pack.reset();
}

void Speaker::stop() {
    macUtterances_.clear();
    // Moved on before the synthesizer is stopped, so the old utterance's completion can neither
    // erase from the new list nor start its next entry. It still calls `onEnd`, which is how a
    // stopped system voice reports its end.
    ++macRun_;
    if (services_.synthesizer.isSpeaking()) services_.synthesizer.stopSpeaking();
    if (!pocketRun_) return;
    // Cleared before the player stops, so the run's player callback finds it is no longer current
    // and doesn't report a second end.
    pocketRun_.reset();
    // The name has to be taken before `finishedWith` empties the pack.
    const std::string engine = pocketPack_ ? NaturalVoice::engineName(*pocketPack_) : "Pocket";
    finishedWith(pocketPack_);
    if (runStopped_) *runStopped_ = true;
    player_->stop();
    log("read aloud voice: " + engine + " stopped");
    services_.mainLoop.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (alive.lock() && onEnd) onEnd();
    });
}

// Returns false if the player won't start, leaving no run behind so that the caller can try
// another way.
bool Speaker::playClip(std::vector<float> samples, std::function<void()> then) {
    const long long run = ++runs_;
    pocketRun_ = run;
    player_->speed = multiplier(speed());
    try {
        player_->begin([this, alive = std::weak_ptr<int>(alive_), run, then = std::move(then)] {
            if (!alive.lock() || !current(run)) return;
            // Cleared first, so `then` or `onEnd` sees an idle speaker and may begin another read.
            // With `then` given, the clip reports no end of its own; what follows it does.
            pocketRun_.reset();
            if (then)
                then();
            else if (onEnd)
                onEnd();
        });
    } catch (const std::exception& error) {
        pocketRun_.reset();
        log(std::string("read aloud voice: the player didn't start for a clip (") + error.what() + ")");
        return false;
    }
    player_->schedule(std::move(samples), {}, true);
    player_->allScheduled = true;
    if (player_->speed > 1) output_->setRate(player_->speed);
    player_->finishIfDone();
    return true;
}

void Speaker::sayWithMacVoice(const std::string& text) {
    avfoundation::Utterance utterance;
    utterance.text = text;
    if (const auto voice = ReadAloud::Speaker::macVoice(text, services_.synthesizer, services_.preferences)) {
        utterance.voiceIdentifier = voice->identifier;
        if (loggedSystemVoice_ != voice->identifier) {
            log("read aloud voice: system voice " + voice->name + " (" + voice->language + ")");
            loggedSystemVoice_ = voice->identifier;
        }
    }
    // Without a rate for this speed the utterance keeps its default.
    if (const auto rate = systemRate(speed())) utterance.rate = *rate;
    macUtterances_.push_back(std::move(utterance));
    // Only the first entry is started here; later ones wait for the completion handler in
    // `sayNextUtterance`.
    if (macUtterances_.size() == 1 && !services_.synthesizer.isSpeaking()) sayNextUtterance();
}

// One utterance at a time: the next starts when the one before has finished.
void Speaker::sayNextUtterance() {
    if (macUtterances_.empty()) return;
    // The entry stays at the front of the list while it is spoken and is erased on completion,
    // which keeps `isReading` true meanwhile.
    const avfoundation::Utterance utterance = macUtterances_.front();
    const long long run = macRun_;
    services_.synthesizer.speak(
        utterance,
        [this, alive = std::weak_ptr<int>(alive_), run](bool finished) {
            if (!alive.lock()) return;
            if (run == macRun_ && !macUtterances_.empty()) macUtterances_.erase(macUtterances_.begin());
            if (onEnd) onEnd();
            // The run is compared again because `onEnd` may have stopped the speaker or begun a
            // new read.
            if (finished && run == macRun_) sayNextUtterance();
        },
        [this, alive = std::weak_ptr<int>(alive_), text = utterance.text](avfoundation::SpokenWord word) {
            // Word positions of "Reading." are dropped unless that is the text being read, so the
            // announcement doesn't move the reading position.
            if (!alive.lock() || !text_ || *text_ != text) return;
            // The offset counts bytes, the position UTF-16 units. In "é a" the "a" is at byte 3,
            // and the two characters before it give position 2.
            readAt_ = static_cast<long long>(unicode::utf16Length(std::string_view(text).substr(0, word.offset)));
        });
}

}  // namespace quendra
