/*
 * Ties each voice command to its switch, its phrase and its developer feature. Each link is a
 * switch statement over the enum, and isOn() and savedPhrase() build on the lookups instead of
 * naming settings themselves. A new command therefore has to be added to the lookups first, and
 * the rest follows from them.
 */
#include "Sources/Quendra/Settings/VoiceCommand.hpp"

#include "Platform/Unicode/TextScanning.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/DevFeature.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"


namespace quendra::VoiceCommands {
namespace {

bool nonBlank(const std::string& text) { return !unicode::trimmingBlanks(text).empty(); }

}  // namespace

// The setting's name does not always follow the command's: wake is switched by listenTest and
// command by commandMode. The reference points into `s`, so it lives no longer than the settings
// do.
Property<bool>& switchProperty(VoiceCommand command, Settings& s) {
    switch (command) {
    case VoiceCommand::send: return s.sendPhraseOn;
    case VoiceCommand::finish: return s.finishPhraseOn;
    case VoiceCommand::wake: return s.listenTest;
    case VoiceCommand::command: return s.commandMode;
    case VoiceCommand::read: return s.readAloud;
    case VoiceCommand::switchApp: return s.switchAppOn;
    case VoiceCommand::goBack: return s.goBackOn;
    case VoiceCommand::tab: return s.tabCommandsOn;
    case VoiceCommand::shortcut: return s.shortcutCommandsOn;
    case VoiceCommand::privacy: return s.privacyCommandOn;
    case VoiceCommand::setting: return s.settingCommandsOn;
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn about a command that was left out.
    return s.settingCommandsOn;
}

const Property<bool>& switchProperty(VoiceCommand command, const Settings& s) {
    // The other overload only picks a member and writes nothing, so dropping const here changes no
    // setting, and the result is const again.
    return switchProperty(command, const_cast<Settings&>(s));
}

// A pointer rather than a reference, because command and setting have no phrase; callers must
// allow for null.
Property<std::string>* phraseProperty(VoiceCommand command, Settings& s) {
    switch (command) {
    case VoiceCommand::send: return &s.sendPhrase;
    case VoiceCommand::finish: return &s.finishPhrase;
    case VoiceCommand::wake: return &s.wakePhrase;
    case VoiceCommand::read: return &s.readPhrase;
    case VoiceCommand::switchApp: return &s.switchPhrase;
    case VoiceCommand::goBack: return &s.goBackPhrase;
    case VoiceCommand::tab: return &s.tabPhrase;
    case VoiceCommand::shortcut: return &s.shortcutPhrase;
    case VoiceCommand::privacy: return &s.privacyPhrase;
    case VoiceCommand::command:
    case VoiceCommand::setting: return nullptr;
    }
    return nullptr;
}

const Property<std::string>* phraseProperty(VoiceCommand command, const Settings& s) {
    return phraseProperty(command, const_cast<Settings&>(s));
}

bool isOn(VoiceCommand command, const Settings& s) {
    const bool on = switchProperty(command, s);
    switch (command) {
    // Reading counts as on while readAloudPending is set, even with its own switch off.
    case VoiceCommand::read: return on || s.readAloudPending;
    case VoiceCommand::send:
    // A blank phrase leaves nothing to say, so it turns these two off whatever the switch holds.
    // The dereference relies on phraseProperty() having a phrase for both. Other commands go by
    // the switch alone, blank phrase or not.
    case VoiceCommand::finish: return on && nonBlank(*phraseProperty(command, s));
    default: return on;
    }
}

std::string savedPhrase(VoiceCommand command, const Settings& s) {
    const Property<std::string>* phrase = phraseProperty(command, s);
    return phrase ? phrase->get() : std::string{};
}

// Only send, finish, read and wake are built from `word`; the other phrases are fixed and stay the
// same when the command word changes.
std::string defaultPhrase(VoiceCommand command, std::string_view word) {
    switch (command) {
    case VoiceCommand::send: return Settings::commandWordPhrase(word, "send");
    case VoiceCommand::finish: return Settings::commandWordPhrase(word, "done");
    case VoiceCommand::read: return Settings::commandWordPhrase(word, "read");
    case VoiceCommand::wake: return Settings::defaultWakePhrase(word);
    case VoiceCommand::switchApp: return "switch to";
    case VoiceCommand::goBack: return "go back";
    case VoiceCommand::tab: return "tab";
    case VoiceCommand::shortcut: return "run shortcut";
    case VoiceCommand::privacy: return "privacy on";
    case VoiceCommand::command:
    case VoiceCommand::setting: return {};
    }
    return {};
}

std::optional<DevFeature> devFeature(VoiceCommand command) {
    switch (command) {
    case VoiceCommand::switchApp: return DevFeature::powerSwitch;
    case VoiceCommand::goBack: return DevFeature::powerBack;
    case VoiceCommand::tab: return DevFeature::powerTab;
    case VoiceCommand::shortcut: return DevFeature::powerShortcut;
    case VoiceCommand::setting: return DevFeature::powerSettings;
    // Privacy lands here too: it is one of the optional commands but belongs to no developer
    // feature.
    default: return std::nullopt;
    }
}

const std::set<VoiceCommand>& developerCommands() {
    // Every developer feature mapped to the command it stands for.
    static const std::set<VoiceCommand> commands = [] {
        std::set<VoiceCommand> set;
        // The set is derived from devFeature(), so there is no second list to keep in step. It
        // comes to switchApp, goBack, tab, shortcut and setting. It is built on the first call,
        // and the returned reference stays valid for later ones.
        for (VoiceCommand command : foundation::allCases<VoiceCommand>())
            if (devFeature(command)) set.insert(command);
        return set;
    }();
    return commands;
}

}  // namespace quendra::VoiceCommands
