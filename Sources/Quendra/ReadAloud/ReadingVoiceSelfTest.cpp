// The reading-voice and clip groups of the natural-reading suite: which voice reads an English
// text, the reading voice's status texts, when a missing voice switches Read Aloud off at launch,
// that no shown text names the voice or uses an em dash, the reply clips and the read phrase.
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadSelfTest.hpp"

#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Commands/ShortcutSheet.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadChecks.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"
#include "Sources/Quendra/ReadAloud/ReadPhrase.hpp"
#include "Sources/Quendra/ReadAloud/ReadingSpeaker.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <cmath>
#include <cstdlib>

namespace quendra::PocketRead {
namespace {

// Must stay in lower case: voiceNameMentions lowercases the text but not this tail, so a capital
// here would match nothing and the name check would pass for any text.
constexpr std::string_view kVoiceNameTail = "zelma";  // of the English voice's name, in any case
const std::string kClipText = "Reading.";

// The texts of `texts` that name the reading voice.
std::vector<std::string> voiceNameMentions(const std::vector<std::string>& texts) {
    std::vector<std::string> found;
    for (const auto& text : texts)
        if (unicode::lowercased(text).find(kVoiceNameTail) != std::string::npos) found.push_back(text);
    return found;
}

// Settings of their own, in memory, with the self-test's command word.
struct OwnSettings {
    // The body runs after the members are built, so the command word is put into the store once
    // `settings` has already been made over it.
    explicit OwnSettings(const std::filesystem::path& folder) : files(folder) {
        store.set(DefaultsValue(CommandWord::current()), "commandWord");
    }
    // Declared before `settings`, as is `files`: members are built in declaration order, and the
    // initializer of `settings` takes both of them.
    MemoryStore store;
    SideFiles files;
    Settings settings{store, files, [] { return false; }};
};

// Puts the choice together by hand, from the language found in the text and the table of packs.
// For this English text the language is expected to be "en", whose first pack gives the log text
// "pocket (en)".
void voiceChoiceChecks(int& failures) {
    const std::string text = "The build passed and every check is green. Next I will hand it to you for review.";
    const std::string language = ReadAloud::language(text, "en");
    Speaker::Choice choice;
    const auto& packs = NaturalVoice::packs();
    // A language that is in the table needs at least one pack, since front() on an empty list is
    // undefined. A language that isn't there gives a choice without a pack, whose log text then
    // fails the check below.
    if (const auto found = packs.find(language); found != packs.end())
        choice.pack = found->second.front();
    else
        choice = {std::nullopt, "no natural voice for " + language, false, language};
    readTestCheckString("read voice: English after a failure is still the natural voice", choice.logText(),
                        "pocket (en)", failures);
}

// The size is a fixed 372 rather than the pack's own, so the expected strings hold whatever the
// pack weighs. A fraction of 0.42 must show as 42% both in the status line and in the bar.
void statusTextChecks(int& failures) {
    using State = ReadingVoice::State;
    readTestCheckString("reading voice UI: installed", ReadingVoice::statusText(State::installed(), 372, false),
                        "English (default), installed, 372 MB", failures);
    readTestCheckString("reading voice UI: downloading", ReadingVoice::statusText(State::downloading(0.42), 372, false),
                        "Downloading\u2026 42% of 372 MB", failures);
    readTestCheckString("reading voice UI: the bar while a read waits", ReadingVoice::readyText(0.42),
                        "Getting the reading voice ready\u2026 42%", failures);
    readTestCheckString("reading voice UI: a failed download", ReadingVoice::statusText(State::failed(), 372, false),
                        "Couldn't download the reading voice. Check your connection.", failures);
}

// A launch in one situation: whether it switched Read Aloud off because the voice is missing.
struct Launch {
    bool readAloud = true, allowed = true, installed = false, waitedFor = false, keptSystemVoice = false,
         firstOfferLaunch = false;
};

bool switchesOffAtLaunch(const Launch& launch, const std::filesystem::path& folder) {
    foundation::ManualDispatcher dispatcher;
    OwnSettings own(folder);
    auto& settings = own.settings;
    // A launch before onboarding leaves Read Aloud alone, so without this no case could end
    // switched off.
    settings.onboarded.set(true);
    settings.readAloud.set(launch.readAloud);
    settings.readAloudPending.set(launch.waitedFor);
    settings.appleVoiceUntilDownload.set(launch.keptSystemVoice);
    // Turned round on purpose: the first launch that can make the offer is the one where the
    // setting still says it has not been made.
    settings.hasOfferedDownload.set(!launch.firstOfferLaunch);
    NaturalVoice voice(dispatcher);
    ReadingVoice::Services services{dispatcher, settings, voice};
    // The flag is copied into the lambda, so the answer stays the same for the whole launch,
    // however often it is asked.
    services.isInstalled = [installed = launch.installed](const NaturalVoice::Pack&) { return installed; };
    services.naturalVoiceAllowed = [allowed = launch.allowed] { return allowed; };
    services.download = [](const NaturalVoice::Pack&, const std::function<void(double)>&) {};
    services.deletePack = [](const NaturalVoice::Pack&) {};
    services.removeClips = [](const NaturalVoice::Pack&) {};
    services.log = [](const std::string&) {};
    // Built after the settings and services are complete, because a real launch also finds its
    // settings already stored.
    ReadingVoice readingVoice(services);
    readingVoice.reconcileAtLaunch();
    // A launch that began with Read Aloud off gives false, though the setting is off afterwards:
    // nothing was switched.
    return launch.readAloud && !settings.readAloud.get();
}

void missingVoiceChecks(int& failures, const std::filesystem::path& folder) {
    struct Case {
        const char* name;
        Launch launch;
        bool switchedOff;
    };
    // The first case is the plain Launch and the one expected to switch Read Aloud off. The others
    // change a single field of it and expect false, so each of them shows that its field alone is
    // enough to keep Read Aloud as it was. A new condition needs a case built the same way.
    const std::vector<Case> cases = {
        {"voice missing: Read Aloud on, voice gone: switched off", {}, true},
        {"voice missing: voice installed: stays on", {.installed = true}, false},
        {"voice missing: Read Aloud already off: nothing to do", {.readAloud = false}, false},
        {"voice missing: a download Read Aloud waits for: stays on its way", {.waitedFor = true}, false},
        {"voice missing: a 1.0.8 user on the Apple voice until they download: stays on", {.keptSystemVoice = true},
         false},
        {"voice missing: first 1.0.9 launch: the update offer handles it", {.firstOfferLaunch = true}, false},
        {"voice missing: natural voice off: stays on", {.allowed = false}, false},
    };
    for (const auto& [name, launch, switchedOff] : cases)
        readTestCheckBool(name, switchesOffAtLaunch(launch, folder / "settings"), switchedOff, failures);
}

// Gathers 19 texts, nine fixed or built ones and the status line for five states with and without
// the basic voice note, and runs the wording checks over the whole list. A text added to
// ReadingVoice is checked once it is added here too.
void shownTextChecks(int& failures, const std::filesystem::path& folder) {
    using State = ReadingVoice::State;
    OwnSettings own(folder / "settings");
    const int megabytes = ReadingVoice::megabytes(NaturalVoice::english().downloadBytes);
    std::vector<std::string> texts = {ReadingVoice::kOfferTitle,
                                      ReadingVoice::offerText(megabytes),
                                      ReadingVoice::kMissingTitle,
                                      ReadingVoice::missingText(megabytes, true),
                                      ReadingVoice::missingText(megabytes, false),
                                      ReadingVoice::kSampleText,
                                      ReadingVoice::readyText(1.0),
                                      ReadingVoice::readAloudHint(false, own.settings),
                                      ReadingVoice::readAloudHint(true, own.settings)};
    for (const auto& state :
         {State::notInstalled(), State::queued(), State::downloading(0.5), State::failed(), State::installed()})
        for (const bool basicVoiceNote : {false, true})
            texts.push_back(ReadingVoice::statusText(state, 372, basicVoiceNote));
    readTestCheckString("reading voice UI: the sample says natural, not a person", ReadingVoice::kSampleText,
                        "This is the reading voice. It sounds natural, and it runs on your computer.", failures);
    // Shows that the search can find something, since the next check passes on an empty result.
    // "Read by Azelma" becomes "read by azelma", which contains the tail, so one mention is
    // expected.
    readTestCheckInt("reading voice UI: the name check finds the name (control)",
                     static_cast<long long>(voiceNameMentions({"Read by Azelma"}).size()), 1, failures);
    readTestCheckValue("reading voice UI: the voice's name is never shown", voiceNameMentions(texts), {}, failures);
    readTestCheckValue("reading voice UI: no em dashes", ShortcutSheet::linesWithEmDash(texts), {}, failures);
    readTestCheckValue("reading voice UI: no other platform's words", PlatformWords::textsWithOtherPlatformWords(texts), {},
                       failures);
}

// 12,000 samples of a tone, then 6,000 of silence.
std::vector<float> clipSamples() {
    // The vector starts as zeros and the loop fills the first 12,000, so the last 6,000 stay
    // exactly silent. The tone swings between -0.4 and 0.4 and repeats about every 126 samples, so
    // its quiet moments are far shorter than the silence to be trimmed.
    std::vector<float> samples(18000, 0.0f);
    for (std::size_t index = 0; index < 12000; ++index)
        samples[index] = 0.4f * std::sin(0.05f * static_cast<float>(index));
    return samples;
}

// The order matters: the first check needs a clip folder without a clip, and the later ones need
// the clip saved in between.
void clipChecks(int& failures) {
    const auto& english = NaturalVoice::english();
    // A copy of the English pack under another voice. It is looked up after the English clip is
    // saved, so "none" for it means that the saved clip was not taken for this pack's.
    NaturalVoice::Pack second = english;
    second.voice = "alba";
    second.downloadBytes = 0;
    const auto samples = clipSamples();
    readTestCheckString("reading clip: none yet: nothing is said first (never the system voice in a natural-voice read)",
                        openingCue(english), "none", failures);
    // A failed save is noted and the group goes on, so the checks below still run and show what is
    // missing.
    try {
        saveClip(samples, english, kClipText);
    } catch (const std::exception& error) {
        readTestInfo("reading clip: could not save the clip (" + std::string(error.what()) + ")");
    }
    readTestCheckString("reading clip: cached, the clip is played", openingCue(english), "clip", failures);
    // A missing clip turns into an empty vector, which differs from the 18,000 samples, so the
    // check fails instead of reading an empty optional.
    readTestCheckValue("reading clip: the same samples back", existingClip(english, kClipText).value_or(std::vector<float>{}),
                       samples, failures);
    readTestCheckString("reading clip: the system voice reads (no natural voice): the system voice says it",
                        openingCue(std::nullopt), "apple", failures);
    readTestCheckString("reading clip: another voice needs its own clip", openingCue(second), "none", failures);
    // Of 18,000 samples at most 13,500 may remain: the 12,000 of tone and up to 1,500 of silence.
    // The cast to a signed type comes before the subtraction, because an unsigned size below
    // 12,000 would wrap round to a huge number.
    readTestCheckBool("reading clip: trailing silence trimmed to about 60 ms",
                      static_cast<long long>(trimSilence(samples).size()) - 12000 <= 1500, true, failures);
    // Now there is silence at both ends, 42,000 samples in all. The limit of 14,000 leaves room
    // for what is kept before the tone as well as after it.
    std::vector<float> leading(24000, 0.0f);
    leading.insert(leading.end(), samples.begin(), samples.end());
    readTestCheckBool("reading clip: leading silence trimmed to about 20 ms",
                      static_cast<long long>(trimSilence(leading).size()) - 12000 <= 2000, true, failures);
}

// The read phrase is the command word in lower case followed by " read". The first two checks
// expect "read lost" to be taken for "read last", alone and after the wake word.
void readPhraseChecks(int& failures) {
    const std::string readPhrase = unicode::lowercased(commandWordDisplay(CommandWord::current())) + " read";
    readTestCheckBool("read phrase: read lost is read last", ReadAloud::isReadPhrase("Read lost.", readPhrase, true),
                      true, failures);
    readTestCheckBool("read phrase: Power, read lost after the wake word",
                      ReadAloud::isReadRequest("Power, read lost.", "Power", readPhrase), true, failures);
    // Writes the answer to the log and leaves `failures` alone, so these two heard texts may go
    // either way without failing the suite.
    const auto info = [&](const std::string& heard, const std::string& middle) {
        readTestInfo("read phrase: \"" + heard + "\"" + middle +
                     (ReadAloud::isReadRequest(heard, "Power", readPhrase) ? "true" : "false"));
    };
    info("Power, reluctant. Power, read lost.", " after the wake word is a read request: ");
    info("Reed lost. Reed.", " (03:43:59Z) is a read request: ");
}

}  // namespace

// Runs the groups and hands back the temporary folder, which still exists for the caller, as does
// the QUENDRA_CLIP_DIR setting that points to it. The UUID in its name keeps two runs from finding
// each other's clips.
std::filesystem::path voiceAndClipChecks(int& failures) {
    const auto folder = foundation::Folders::temporary() / ("qdr-clip-selftest-" + foundation::UUID().uuidString());
    voiceChoiceChecks(failures);
    statusTextChecks(failures);
    missingVoiceChecks(failures, folder);
    shownTextChecks(failures, folder);
    ::setenv("QUENDRA_CLIP_DIR", folder.c_str(), 1);
    // Comes after the clip folder is set. The 1 passed to setenv replaces a value that was already
    // there, so the group starts in this run's own folder.
    clipChecks(failures);
    readPhraseChecks(failures);
    return folder;
}

}  // namespace quendra::PocketRead
