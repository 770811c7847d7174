/*
 * Translates between the section's controls and the reading voice. Queries read the voice or the
 * settings afresh on each call, so nothing here can go stale, and the buttons offered follow from
 * the voice's current state. A pressed button comes back as an action that is passed to the voice
 * or to one of the two callbacks.
 */
#include "Sources/Quendra/SettingsWindow/ReadAloudSectionModel.hpp"

#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

using Kind = ReadingVoice::Kind;

ReadAloudSectionModel::ReadAloudSectionModel(Settings& settings, ReadingVoice& voice,
                                             std::function<void(const std::string&)> speak,
                                             std::function<std::optional<std::filesystem::path>()> chooseVoiceFile)
    : settings_(settings), voice_(voice), speak_(std::move(speak)), chooseVoiceFile_(std::move(chooseVoiceFile)) {}

bool ReadAloudSectionModel::switchOn() const { return voice_.isSwitchOn(); }

std::string ReadAloudSectionModel::switchCaption() const { return voice_.readAloudHint(); }

void ReadAloudSectionModel::setSwitch(bool on) { voice_.applyReadAloudSwitch(on, kReason); }

bool ReadAloudSectionModel::checkmark() const { return voice_.state().is(Kind::installed); }

std::string ReadAloudSectionModel::status() const { return voice_.statusLine(); }

std::optional<double> ReadAloudSectionModel::progress() const {
    const ReadingVoice::State state = voice_.state();
    // The fraction is given out only while downloading, so a queued or failed download reports no
    // progress at all.
    if (!state.is(Kind::downloading)) return std::nullopt;
    return state.fraction;
}

std::vector<ReadAloudSectionModel::Button> ReadAloudSectionModel::buttons() const {
    switch (voice_.state().kind) {
    case Kind::notInstalled: return {{"Download", Action::download}};
    case Kind::downloading:
    case Kind::queued: return {{"Cancel", Action::cancel}};
    case Kind::failed: return {{"Try Again", Action::tryAgain}};
    case Kind::installed:
        // The voice file button needs both a way to ask for the file and a voice that accepts one;
        // otherwise two buttons remain.
        if (chooseVoiceFile_ && voice_.takesVoiceFiles())
            return {{"Play Sample", Action::playSample}, {kVoiceFileButton, Action::voiceFile}, {"Remove", Action::remove}};
        return {{"Play Sample", Action::playSample}, {"Remove", Action::remove}};
    }
    return {};
}

void ReadAloudSectionModel::press(Action action) {
    switch (action) {
    case Action::download: voice_.fetch(kReason); return;
    case Action::cancel: voice_.cancelDownload(kReason); return;
    // The suffix sets a retry apart from a first download in the reason passed on; the call is
    // otherwise the same.
    case Action::tryAgain: voice_.fetch(std::string(kReason) + ", Try Again"); return;
    case Action::playSample:
        if (speak_) speak_(ReadingVoice::kSampleText);
        return;
    case Action::remove: voice_.remove(); return;
    case Action::voiceFile:
        if (!chooseVoiceFile_) return;
        if (const auto file = chooseVoiceFile_()) voice_.takeVoiceFile(*file);
        return;
    }
}

bool ReadAloudSectionModel::naturalVoiceChosen() const { return !settings_.systemVoiceChosen.get(); }

void ReadAloudSectionModel::chooseVoice(bool natural) {
    // Choosing the current voice again does nothing, with one exception: natural chosen again
    // while it is not installed still goes through, so the pick can start the fetch once more.
    if (natural != naturalVoiceChosen() || (natural && !voice_.state().is(Kind::installed)))
        voice_.chooseNaturalVoice(natural, kReason);
}

void ReadAloudSectionModel::appeared() { voice_.refreshInstalled(); }

std::vector<foundation::Subscription> ReadAloudSectionModel::subscribeChanges(std::function<void()> changed) {
    std::vector<foundation::Subscription> subscriptions;
    // Both notices arrive immediately, and the settings send theirs before the new value is in
    // place. A callback that reads the model should therefore wait until the change is over.
    subscriptions.push_back(settings_.subscribeWillChange(changed, foundation::Delivery::immediate));
    subscriptions.push_back(voice_.subscribeChanges(changed, foundation::Delivery::immediate));
    return subscriptions;
}

}  // namespace quendra
