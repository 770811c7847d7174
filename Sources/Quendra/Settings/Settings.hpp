#pragma once
// The one settings object: every user preference as a published property, created once with
// the start-up decisions and migrations, read back with its default and written under its own
// user-defaults key (or into its JSON side file) the moment it changes. Main loop only.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Settings/AppNickname.hpp"
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/BarPosition.hpp"
#include "Sources/Quendra/Settings/BarSpot.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/DictionarySuggestion.hpp"
#include "Sources/Quendra/Settings/HistoryKeep.hpp"
#include "Sources/Quendra/Settings/HotkeyChoice.hpp"
#include "Sources/Quendra/Settings/MicKind.hpp"
#include "Sources/Quendra/Settings/ModelStatus.hpp"
#include "Sources/Quendra/Settings/Published.hpp"
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"
#include "Sources/Quendra/Settings/ReadingStyle.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"
#include "Sources/Quendra/Settings/Snippet.hpp"
#include "Sources/Quendra/Settings/SoundStyle.hpp"
#include "Sources/Quendra/Settings/TypingSpeeds.hpp"
#include "Sources/Quendra/Settings/UpdateFrequency.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velomir {
enum class AsrModelVersion;
}

namespace quendra {

class KeyValueStore;
class SideFiles;

class Settings {
public:
    // Whether the dictation history holds at least one dictation; asked only when needed.
    using HistoryProbe = std::function<bool()>;

    // The one instance over the standard user defaults and the application folder, created on
    // the first call (once, even when two threads ask together).
    static Settings& shared();
    // How the shared instance asks whether the history holds a dictation (a start-up decision
    // depends on it). The history sits above the settings, so the application hands its reader
    // in at launch, before the first call of `shared`; without one the history counts as empty.
    static void setSharedHistoryProbe(HistoryProbe probe);
    // Whether the shared instance's start-up decisions (the command word chosen, the phrase
    // defaults, the microphone settled...) are saved as they are made, as the application does.
    // The command-line modes turn it off before they run: their decisions stay in memory, so a
    // mode that changes no setting writes no settings file (a change it makes writes them too).
    static inline std::atomic<bool> saveStartupDecisions{true};
    // An instance over other stores (tests, self-tests).
    Settings(KeyValueStore& defaults, SideFiles& files, HistoryProbe history);
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Fires before any published property changes.
    [[nodiscard]] foundation::Subscription subscribeWillChange(
        std::function<void()> observer, foundation::Delivery delivery = foundation::Delivery::mainLoop) {
        return willChange_.subscribe(std::move(observer), delivery);
    }

private:
    foundation::ObserverList<> willChange_;
    KeyValueStore& defaults_;
    SideFiles& files_;

public:
    Property<HotkeyChoice> hotkey;
    Property<CleanupLevel> cleanup;
    // The model server on this computer that rewrites at the model levels, and the model asked
    // for (empty: the server's first). An address the server check refuses is kept as stored and
    // ignored where it is used.
    Property<std::string> localModelURL;
    Property<std::string> localModelName;
    // The speech model the user chose ("speechModel", SpeechModelName.hpp); none: the application
    // picks one (Transcription/SpeechModel.hpp).
    Property<std::optional<velomir::AsrModelVersion>> speechModel;
    Property<std::string> microphoneUID;
    Property<std::vector<MicKind>> micOrder;
    Property<bool> headphonesForPower;
    Property<bool> showOverlay;
    Property<BarPosition> barPosition;
    Property<BarSpot::ByScreen> barSpots;
    Property<bool> showMicOnBar;
    Property<bool> liveText;
    Property<bool> showWordCount;
    Property<bool> trackSpeed;
    Property<bool> showSpeedOnBar;
    Property<TypingSpeeds> typingSpeeds;
    Property<bool> playSounds;
    Property<SoundStyle> soundStyle;
    Property<bool> commandMode;
    Property<bool> keepHistory;
    Property<HistoryKeep> historyKeep;
    Property<int64_t> historyCustomLimit;
    Property<bool> logDictatedText;
    Property<bool> learnFromCorrections;
    Property<bool> shiftSends;
    Property<std::string> finishPhrase;
    Property<std::string> sendPhrase;
    Property<bool> sendPhraseOn;
    Property<bool> finishPhraseOn;
    Property<std::string> readPhrase;
    Property<bool> readAloud;
    Property<bool> naturalVoice;
    Property<bool> keepVoiceReady;
    Property<bool> hasOfferedDownload;
    Property<bool> appleVoiceUntilDownload;
    Property<bool> readingVoiceAtSetup;
    Property<bool> readingVoiceDownloaded;  // the reading voice was on this computer once
    Property<bool> systemVoiceChosen;       // reads take the system voice although a natural voice could read
    Property<std::string> naturalVoiceName;  // a Kokoro voice given as a file; empty: the set's own
    Property<bool> skipNonSpeech;
    Property<ReadingSpeed> readingSpeed;
    Property<bool> listenTest;
    Property<std::string> wakePhrase;
    Published<std::string> commandWord;  // changed only by setCommandWord
    Property<bool> switchAppOn;
    Property<bool> goBackOn;
    Property<bool> tabCommandsOn;
    Property<bool> shortcutCommandsOn;
    Property<std::string> switchPhrase;
    Property<std::string> goBackPhrase;
    Property<std::string> tabPhrase;
    Property<std::string> shortcutPhrase;
    Property<bool> privacyCommandOn;
    Property<bool> settingCommandsOn;
    Property<std::string> privacyPhrase;
    Property<bool> autoAddWords;
    Property<NewWordNotices> newWordNotices;
    Published<std::vector<AppNickname>> appNicknames;  // only read from its file
    Property<bool> onboarded;
    Property<Updater::Frequency> updateChecks;
    Property<bool> shareUsageCounts;
    Property<std::vector<DictionaryEntry>> dictionary;
    Property<std::vector<Snippet>> snippets;
    Property<std::vector<AppProfile>> appProfiles;
    Property<std::vector<SiteProfile>> siteProfiles;
    Property<std::vector<DictionarySuggestion>> suggestions;
    Property<bool> firstDictationDone;
    Property<ModelStatus> modelStatus;              // run-time state, never stored
    Property<bool> setupOpen;                       // run-time state, never stored
    Property<std::optional<VoiceCommand>> practicing;  // run-time state, never stored
    Property<bool> readAloudPending;

    // Derived values, computed on every read.
    std::optional<int64_t> historyLimit() const;  // nothing: no limit
    bool readPhraseActive() const;
    bool listenTestActive() const;
    bool formattingActive() const;
    // Spoken commands are on, or the command word is being practised.
    bool commandModeActive() const;
    // The reading style `skipNonSpeech` stands for (on: optimized); setting it writes the key.
    ReadingStyle readingStyle() const;
    void setReadingStyle(ReadingStyle style);

    // Writes `micOrder` under its key again, as the kinds' names in order.
    void saveMicOrder();

    // The command word: the only way it changes after the first start.
    void setCommandWord(const std::string& word);
    // The word in force: the in-memory override when set, else the stored word, normalised.
    std::string commandWordInForce() const;
    // Whether this is the application's one instance (made by `shared`).
    bool isShared() const;
    std::string activeSendPhrase() const;
    std::string activeFinishPhrase() const;
    std::set<VoiceCommand> enabledCommands() const;
    std::map<VoiceCommand, std::string> commandPhrases() const;

    // The first non-empty profile for the bundle identifier, if any.
    std::optional<AppProfile> appProfile(const std::optional<std::string>& bundleID) const;

    // Start-up decisions, on any store.
    static std::optional<std::string> migrateCommandWord(KeyValueStore& store);
    static std::string initialCommandWord(KeyValueStore& store, const HistoryProbe& history);
    struct Phrases {
        std::string send, done, wake;
        bool operator==(const Phrases&) const = default;
    };
    static Phrases loadPhrases(KeyValueStore& store);
    static std::string settleMicrophoneChoice(KeyValueStore& store);
    static bool initialFirstDictationDone(KeyValueStore& store, const HistoryProbe& history);
    static HotkeyChoice storedHotkey(const KeyValueStore& store);
    static bool storedAutoAddWords(const KeyValueStore& store);
    static NewWordNotices storedNewWordNotices(const KeyValueStore& store);
    static CleanupLevel storedCleanup(const KeyValueStore& store);

    // The phrase defaults for the command word in force `word`.
    static std::string commandWordPhrase(std::string_view word, std::string_view suffix);
    static std::string defaultWakePhrase(std::string_view word);
    static std::string defaultSendPhrase(std::string_view word);
    static std::string defaultFinishPhrase(std::string_view word);

private:
    void bindWriters();
    std::string activePhrase(VoiceCommand command, const std::string& saved, bool on,
                             std::string_view suffix) const;
};

}  // namespace quendra
