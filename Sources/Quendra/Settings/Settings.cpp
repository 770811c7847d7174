// Creation of the settings object: every property read back in the order the start-up
// decisions need, and each property bound to the writer of its key or side file.
#include "Sources/Quendra/Settings/Settings.hpp"

#include "Platform/FoundationModels/LocalModelAddress.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Settings/SpeechModelName.hpp"
#include "Velomir/ASR/AsrModelVersion.hpp"

#include <algorithm>
#include <mutex>

namespace quendra {
namespace {

// Counts a stored value only when it is a real bool. An integer 0 under the key gives the
// fallback, not false, unlike convertedBool.
bool objectBool(const KeyValueStore& d, const char* key, bool fallback) {
    return d.boolValue(key).value_or(fallback);
}

// The fallback stands in for a missing key or a value of another type; a stored empty text is kept
// as it is.
std::string textRead(const KeyValueStore& d, const char* key, const std::string& fallback) {
    return d.string(key).value_or(fallback);
}

// Falls back both when the key holds no text and when the text is no raw name of E, so a name that
// is no longer known cannot stop the start.
template <class E>
E enumRead(const KeyValueStore& d, const char* key, E fallback) {
    auto text = d.string(key);
    return text ? foundation::fromRawValue<E>(*text).value_or(fallback) : fallback;
}

// A list whose every element is text; anything else reads as nothing.
std::optional<std::vector<std::string>> textList(const KeyValueStore& d, const char* key) {
    auto value = d.object(key);
    // The list pointer points into value, which therefore has to stay alive through the loop.
    const auto* list = value ? value->get<foundation::DefaultsList>() : nullptr;
    if (!list) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& item : *list) {
        const auto* text = item.get<std::string>();
        // One element of another type discards the whole list, not just that element; micOrder
        // then starts from the default order.
        if (!text) return std::nullopt;
        texts.push_back(*text);
    }
    return texts;
}

// What the shared instance asks the history, handed in at launch.
std::mutex sharedHistoryProbeMutex;
// Read and written under the mutex above.
Settings::HistoryProbe sharedHistoryProbe;

}  // namespace

// Has to run before the first call of shared(), which copies the probe once; a probe set later
// does not reach the shared object.
void Settings::setSharedHistoryProbe(HistoryProbe probe) {
    std::lock_guard lock(sharedHistoryProbeMutex);
    sharedHistoryProbe = std::move(probe);
}

namespace {
// Holds the address just for comparison in isShared; atomic, so that check can run on a thread
// other than the one creating the object.
std::atomic<const Settings*> sharedInstance{nullptr};
}  // namespace

// False for the shared object too while its constructor is still running, because the address is
// stored after construction.
bool Settings::isShared() const { return sharedInstance.load() == this; }

// The initializer runs once, and other threads calling meanwhile wait for it. The object is not
// deleted, so references to it stay valid to the end of the process.
Settings& Settings::shared() {
    static Settings* settings = [] {
        HistoryProbe history;
        {
            // The lock covers just the copy, so the constructor can call the probe without holding
            // the mutex.
            std::lock_guard lock(sharedHistoryProbeMutex);
            history = sharedHistoryProbe;
        }
        // Lives until the initializer returns and so spans the whole constructor, which itself
        // writes to the store. With saveStartupDecisions true no hold is taken.
        std::optional<foundation::UserDefaults::SavesHeld> held;
        if (!saveStartupDecisions.load()) held.emplace(foundation::UserDefaults::standard());
        auto* made = new Settings(UserDefaultsStore::standard(), SideFiles::shared(), std::move(history));
        sharedInstance.store(made);
        return made;
    }();
    return *settings;
}

// Fills the properties with initialize, so reading the settings back neither tells observers nor
// goes through the writers. The steps that settle the command word come first because later
// defaults are built from it. Both the store and the side files are kept by reference and must
// outlive this object.
Settings::Settings(KeyValueStore& defaults, SideFiles& files, HistoryProbe history)
    : defaults_(defaults), files_(files) {
    KeyValueStore& d = defaults_;
    readingSpeed.initialize(readingSpeedFromStored(d.string("readingSpeed")));
    modelStatus.initialize(ModelStatus::loading());
    setupOpen.initialize(false);
    practicing.initialize(std::nullopt);

    // Runs ahead of the other command word steps and of loadPhrases, so they see the store as the
    // migration left it. A returned word means that a change was made, and it is logged.
    if (auto word = migrateCommandWord(d))
        appLog("command word: Power -> " + *word +
               " (the saved send and done phrases already start with it)");
    initialCommandWord(d, history);
    auto storedSnippets = files_.loadList<Snippet>("snippets.json");
    auto storedAppProfiles = files_.loadList<AppProfile>("app-profiles.json");
    auto storedSiteProfiles = files_.loadList<SiteProfile>("site-profiles.json");
    firstDictationDone.initialize(initialFirstDictationDone(d, history));
    // Loaded once as a set; its send, done and wake phrases go to their properties further down.
    Phrases phrases = loadPhrases(d);

    hotkey.initialize(storedHotkey(d));
    cleanup.initialize(storedCleanup(d));
    localModelURL.initialize(textRead(d, "localModelURL", std::string(foundationmodels::kDefaultLocalModelAddress)));
    localModelName.initialize(textRead(d, "localModelName", ""));
    speechModel.initialize(speechModelNamed(d.string("speechModel")));
    microphoneUID.initialize(settleMicrophoneChoice(d));
    micOrder.initialize(MicKindOrder::order(textList(d, "micOrder")));
    headphonesForPower.initialize(objectBool(d, "headphonesForPower", true));
    // Removes the key at every creation; no property here reads or writes it.
    d.set(std::nullopt, "headsetMicKeepMinutes");

    showOverlay.initialize(objectBool(d, "showOverlay", true));
    barPosition.initialize(barPositionFromStored(d.string("barPosition")));
    barSpots.initialize(BarSpot::load(d.object("barSpots")));
    showMicOnBar.initialize(objectBool(d, "showMicOnBar", true));
    liveText.initialize(objectBool(d, "liveText", true));
    showWordCount.initialize(objectBool(d, "showWordCount", false));
    trackSpeed.initialize(objectBool(d, "trackSpeed", true));
    showSpeedOnBar.initialize(objectBool(d, "showSpeedOnBar", false));
    typingSpeeds.initialize(TypingSpeeds::load(d));
    playSounds.initialize(objectBool(d, "playSounds", true));
    soundStyle.initialize(enumRead(d, "soundStyle", SoundStyle::twoThree));
    commandMode.initialize(objectBool(d, "commandMode", true));
    keepHistory.initialize(objectBool(d, "keepHistory", true));
    historyKeep.initialize(enumRead(d, "historyKeep", HistoryKeep::thousand));
    // No stored integer gives 5000, a stored 50 gives 100, and 2,000,000 gives 1,000,000. The
    // result is held in memory, and the stored number stays as it was.
    historyCustomLimit.initialize(
        std::clamp<int64_t>(d.integer("historyCustomLimit").value_or(5000), 100, 1'000'000));
    // convertedBool suits a setting that is off by default: a missing key is false, while a stored
    // 1 or "YES" still turns it on. Settings that are on by default need objectBool, because
    // convertedBool cannot tell a missing key from false.
    logDictatedText.initialize(d.convertedBool("logDictatedText"));
    learnFromCorrections.initialize(objectBool(d, "learnFromCorrections", true));
    shiftSends.initialize(objectBool(d, "shiftSends", true));
    sendPhrase.initialize(phrases.send);
    finishPhrase.initialize(phrases.done);
    sendPhraseOn.initialize(objectBool(d, "sendPhraseOn", true));
    finishPhraseOn.initialize(objectBool(d, "finishPhraseOn", true));
    // The default is built from the command word in the store, so this line depends on the
    // migration and initialCommandWord having run above.
    readPhrase.initialize(textRead(d, "readPhrase", commandWordPhrase(CommandWord::current(d), "read")));
    readAloud.initialize(d.convertedBool("readAloud"));
    naturalVoice.initialize(d.convertedBool("naturalVoice"));
    keepVoiceReady.initialize(objectBool(d, "keepVoiceReady", false));
    hasOfferedDownload.initialize(d.convertedBool("hasOfferedDownload"));
    appleVoiceUntilDownload.initialize(d.convertedBool("appleVoiceUntilDownload"));
    readingVoiceAtSetup.initialize(objectBool(d, "readingVoiceAtSetup", true));
    readingVoiceDownloaded.initialize(d.convertedBool("readingVoiceDownloaded"));
    systemVoiceChosen.initialize(d.convertedBool("systemVoiceChosen"));
    naturalVoiceName.initialize(textRead(d, "naturalVoiceName", ""));
    skipNonSpeech.initialize(objectBool(d, "skipNonSpeech", true));
    readAloudPending.initialize(d.convertedBool("readAloudPending"));
    listenTest.initialize(d.convertedBool("listenTest"));
    wakePhrase.initialize(phrases.wake);

    commandWord.initialize(CommandWord::current(d));

    switchAppOn.initialize(objectBool(d, "switchAppOn", false));
    goBackOn.initialize(objectBool(d, "goBackOn", false));
    tabCommandsOn.initialize(objectBool(d, "tabCommandsOn", false));
    shortcutCommandsOn.initialize(objectBool(d, "shortcutCommandsOn", false));
    switchPhrase.initialize(textRead(d, "switchPhrase", "switch to"));
    goBackPhrase.initialize(textRead(d, "goBackPhrase", "go back"));
    tabPhrase.initialize(textRead(d, "tabPhrase", "tab"));
    shortcutPhrase.initialize(textRead(d, "shortcutPhrase", "run shortcut"));
    privacyCommandOn.initialize(objectBool(d, "privacyCommandOn", false));
    settingCommandsOn.initialize(objectBool(d, "settingCommandsOn", false));
    privacyPhrase.initialize(textRead(d, "privacyPhrase", "privacy on"));
    autoAddWords.initialize(storedAutoAddWords(d));
    newWordNotices.initialize(storedNewWordNotices(d));

    appNicknames.initialize(files_.loadList<AppNickname>("app-nicknames.json"));
    onboarded.initialize(d.convertedBool("onboarded"));
    updateChecks.initialize(enumRead(d, "updateChecks", Updater::Frequency::weekly));
    shareUsageCounts.initialize(objectBool(d, "shareUsageCounts", true));
    // Words learned from typing after a dictation (entries and suggestions holding sentence
    // punctuation) are left out here and leave their files with the next save of the list.
    dictionary.initialize(DictionaryEntry::withoutLearnedFromTyping(files_.loadList<DictionaryEntry>("dictionary.json")));

    // The three lists were read near the top and are moved here, so the locals must not be used
    // after these lines.
    snippets.initialize(std::move(storedSnippets));
    appProfiles.initialize(std::move(storedAppProfiles));
    siteProfiles.initialize(std::move(storedSiteProfiles));
    auto storedSuggestions = files_.loadList<DictionarySuggestion>("suggestions.json");
    std::erase_if(storedSuggestions, [](const auto& suggestion) { return holdsSentencePunctuation(suggestion.term); });
    suggestions.initialize(std::move(storedSuggestions));

    // Until this call a property has no writer, and setting it would store nothing.
    bindWriters();
}

// Connects each property to the will-change observers and, where it is stored, to a writer.
// Properties keep the address of willChange_, so this object must stay where it was created. A key
// or file name here must match the one the constructor reads, or the setting is lost at the next
// start.
void Settings::bindWriters() {
    KeyValueStore& d = defaults_;
    SideFiles& files = files_;
    // The writer keeps the key as a bare pointer, so callers must pass a string literal or other
    // text that lives as long as the property. It refers to the store itself, not to the local
    // name d.
    auto boolKey = [&](Property<bool>& p, const char* key) {
        p.bind(&willChange_);
        p.writer_ = [&d, key](const bool& v) { d.set(DefaultsValue(v), key); };
    };
    auto textKey = [&](Property<std::string>& p, const char* key) {
        p.bind(&willChange_);
        p.writer_ = [&d, key](const std::string& v) { d.set(DefaultsValue(v), key); };
    };
    // Stores the raw name, not the number of the enumerator, so reordering an enum leaves stored
    // choices intact while renaming a raw value does not.
    auto enumKey = [&](auto& p, const char* key) {
        p.bind(&willChange_);
        p.writer_ = [&d, key](const auto& v) {
            d.set(DefaultsValue(std::string(foundation::rawValue(v))), key);
        };
    };
    // Saves the whole list on each assignment, so a changed entry takes effect by assigning the
    // complete list.
    auto sideFile = [&](auto& p, const char* name) {
        p.bind(&willChange_);
        p.writer_ = [&files, name](const auto& list) { files.saveJSON(list, name); };
    };

    hotkey.bind(&willChange_);
    hotkey.writer_ = [&d](const HotkeyChoice& v) { d.set(DefaultsValue(v.storageValue()), "hotkey"); };
    enumKey(cleanup, "cleanup");
    textKey(localModelURL, "localModelURL");
    textKey(localModelName, "localModelName");
    speechModel.bind(&willChange_);
    // No chosen model removes the key, so the next start reads the choice as absent.
    speechModel.writer_ = [&d](const std::optional<velomir::AsrModelVersion>& v) {
        d.set(v ? std::optional(DefaultsValue(std::string(velomir::name(*v)))) : std::nullopt, "speechModel");
    };
    textKey(microphoneUID, "microphoneUID");
    micOrder.bind(&willChange_);
    // Writes the list of raw names that textList and MicKindOrder::order read back; usb before
    // headphones is stored as "usb", "headphones" and so on.
    micOrder.writer_ = [&d](const std::vector<MicKind>& kinds) {
        foundation::DefaultsList names;
        for (MicKind kind : kinds) names.emplace_back(std::string(foundation::rawValue(kind)));
        d.set(DefaultsValue(std::move(names)), "micOrder");
    };
    boolKey(headphonesForPower, "headphonesForPower");
    boolKey(showOverlay, "showOverlay");
    enumKey(barPosition, "barPosition");
    barSpots.bind(&willChange_);
    barSpots.writer_ = [&d](const BarSpot::ByScreen& spots) {
        // With no spots left the key is removed, so no empty collection is stored.
        if (spots.empty())
            d.set(std::nullopt, "barSpots");
        else
            d.set(DefaultsValue(BarSpot::encode(spots)), "barSpots");
    };
    boolKey(showMicOnBar, "showMicOnBar");
    boolKey(liveText, "liveText");
    boolKey(showWordCount, "showWordCount");
    boolKey(trackSpeed, "trackSpeed");
    boolKey(showSpeedOnBar, "showSpeedOnBar");
    typingSpeeds.bind(&willChange_);
    // The speeds write themselves through the store, the counterpart of TypingSpeeds::load in the
    // constructor.
    typingSpeeds.writer_ = [&d](const TypingSpeeds& v) { v.store(d); };
    boolKey(playSounds, "playSounds");
    enumKey(soundStyle, "soundStyle");
    boolKey(commandMode, "commandMode");
    boolKey(keepHistory, "keepHistory");
    enumKey(historyKeep, "historyKeep");
    historyCustomLimit.bind(&willChange_);
    // Stores the number as set, without limiting it; the constructor and historyLimit apply the
    // range. Setting 50 stores 50, but the limit in force is 100.
    historyCustomLimit.writer_ = [&d](const int64_t& v) { d.set(DefaultsValue(v), "historyCustomLimit"); };
    boolKey(logDictatedText, "logDictatedText");
    boolKey(learnFromCorrections, "learnFromCorrections");
    boolKey(shiftSends, "shiftSends");
    textKey(finishPhrase, "finishPhrase");
    textKey(sendPhrase, "sendPhrase");
    boolKey(sendPhraseOn, "sendPhraseOn");
    boolKey(finishPhraseOn, "finishPhraseOn");
    textKey(readPhrase, "readPhrase");
    boolKey(readAloud, "readAloud");
    boolKey(naturalVoice, "naturalVoice");
    boolKey(keepVoiceReady, "keepVoiceReady");
    boolKey(hasOfferedDownload, "hasOfferedDownload");
    boolKey(appleVoiceUntilDownload, "appleVoiceUntilDownload");
    boolKey(readingVoiceAtSetup, "readingVoiceAtSetup");
    boolKey(readingVoiceDownloaded, "readingVoiceDownloaded");
    boolKey(systemVoiceChosen, "systemVoiceChosen");
    textKey(naturalVoiceName, "naturalVoiceName");
    boolKey(skipNonSpeech, "skipNonSpeech");
    enumKey(readingSpeed, "readingSpeed");
    boolKey(listenTest, "listenTest");
    textKey(wakePhrase, "wakePhrase");
    commandWord.bind(&willChange_);
    boolKey(switchAppOn, "switchAppOn");
    boolKey(goBackOn, "goBackOn");
    boolKey(tabCommandsOn, "tabCommandsOn");
    boolKey(shortcutCommandsOn, "shortcutCommandsOn");
    textKey(switchPhrase, "switchPhrase");
    textKey(goBackPhrase, "goBackPhrase");
    textKey(tabPhrase, "tabPhrase");
    textKey(shortcutPhrase, "shortcutPhrase");
    boolKey(privacyCommandOn, "privacyCommandOn");
    boolKey(settingCommandsOn, "settingCommandsOn");
    textKey(privacyPhrase, "privacyPhrase");
    boolKey(autoAddWords, "autoAddWords");
    enumKey(newWordNotices, "newWordNotices");
    appNicknames.bind(&willChange_);
    boolKey(onboarded, "onboarded");
    enumKey(updateChecks, "updateChecks");
    boolKey(shareUsageCounts, "shareUsageCounts");
    sideFile(dictionary, "dictionary.json");
    sideFile(snippets, "snippets.json");
    sideFile(appProfiles, "app-profiles.json");
    sideFile(siteProfiles, "site-profiles.json");
    sideFile(suggestions, "suggestions.json");
    boolKey(firstDictationDone, "firstDictationDone");
    // These three describe the current run and get no writer: each start begins with the model
    // loading, the setup closed and nothing being practised.
    modelStatus.bind(&willChange_);
    setupOpen.bind(&willChange_);
    practicing.bind(&willChange_);
    boolKey(readAloudPending, "readAloudPending");
}

// Stores the order as it stands without telling any observer. This matters after creation, when
// the order may hold kinds that were filled in and are not yet in the store. An empty writer makes
// it do nothing.
void Settings::saveMicOrder() {
    if (micOrder.writer_) micOrder.writer_(micOrder.get());
}

// None means that the history has no limit, so callers must not treat it as zero.
std::optional<int64_t> Settings::historyLimit() const {
    switch (historyKeep.get()) {
    case HistoryKeep::thousand: return 1000;
    case HistoryKeep::tenThousand: return 10000;
    case HistoryKeep::everything: return std::nullopt;
    // Limited again here because setting the property accepts any number.
    case HistoryKeep::custom: return std::clamp<int64_t>(historyCustomLimit, 100, 1'000'000);
    }
    return 1000;
}

// Practising the read command activates the phrase even while reading aloud is off. When nothing
// is being practised the optional is empty and equals no command, so the two settings decide
// alone.
bool Settings::readPhraseActive() const {
    return readAloud || readAloudPending || practicing.get() == VoiceCommand::read;
}

// Practising the wake command counts as a listening test without changing the stored setting.
bool Settings::listenTestActive() const { return listenTest || practicing.get() == VoiceCommand::wake; }

// Follows command mode exactly, including its activation by practice.
bool Settings::formattingActive() const { return commandModeActive(); }

// Derived on each call from skipNonSpeech, so the style and the setting cannot disagree.
ReadingStyle Settings::readingStyle() const {
    return skipNonSpeech.get() ? ReadingStyle::optimized : ReadingStyle::literal;
}

// Assigning the property tells its observers and stores the "skipNonSpeech" key; the style has no
// key of its own.
void Settings::setReadingStyle(ReadingStyle style) { skipNonSpeech = style == ReadingStyle::optimized; }

// Practising a command turns the mode on for that time, while commandMode keeps the user's choice.
bool Settings::commandModeActive() const { return commandMode || practicing.get() == VoiceCommand::command; }

}  // namespace quendra
