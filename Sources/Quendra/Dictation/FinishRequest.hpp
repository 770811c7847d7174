#pragma once
// One finished recording as the finishing pipeline gets it: every value copied when the
// recording ended, so the pipeline reads nothing that a next dictation may change.
#include "Sources/Quendra/Settings/AppProfile.hpp"
#include "Sources/Quendra/Settings/CleanupLevel.hpp"
#include "Sources/Quendra/Settings/DictionaryEntry.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"
#include "Sources/Quendra/Settings/Snippet.hpp"
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quendra {

struct FinishRequest {
    std::string how;  // "hotkey", "send-phrase", "finish-phrase", "read-phrase", "command", "link"
    std::optional<std::string> givenText;  // a transcript already made ("command" only)
    std::optional<std::string> liveText;   // the live text that ended the recording
    std::vector<float> samples;            // 16 kHz mono, the wake pre-roll first
    size_t wakeAudioCount = 0;
    bool startedByWake = false;
    bool handsFree = false;
    std::string appName;  // the target's, else the front app's, else "unknown"
    std::optional<std::string> bundleID;
    std::optional<int32_t> pid;  // the target application's process
    std::optional<AppProfile> appProfile;
    CleanupLevel cleanup{};
    std::vector<DictionaryEntry> dictionary;
    std::vector<Snippet> snippets;
    std::vector<SiteProfile> siteProfiles;
    std::optional<std::string> selection;  // selected in the target at the press
    bool shiftHeld = false;
    std::string wakePhrase;
    std::string readPhrase;
    bool readPhraseActive = false;
    std::string activeFinishPhrase;  // "" when off
    std::string activeSendPhrase;
    std::optional<std::string> liveEnding;
    bool liveAlone = false;
    std::optional<std::string> liveBefore;
    bool logDictatedText = false;
    std::set<VoiceCommand> enabledCommands;
    std::map<VoiceCommand, std::string> commandPhrases;
    bool commandMode = false;  // "command" and not wake-started
    std::optional<double> silenceBefore;
    std::optional<double> micSeconds;    // recorder start to its first buffer
    std::optional<double> soundSeconds;  // recorder start to its first sound
    double speakingSeconds = 0;
};

}  // namespace quendra
