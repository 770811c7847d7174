/*
 * Builds the table of frozen setup states behind the preview images. Each row starts from a
 * default SetupPreview, receives its phrases and page, and is then altered by one small function,
 * so a row spells out only what differs from the defaults. Those functions come from a few local
 * helpers or are written in the row itself. Rows are appended in the order they are drawn, and
 * their names must stay unique because the renderer turns each one into a file name.
 */
#include "Sources/Quendra/SetupWindow/SetupPreview.hpp"

#include "Sources/Quendra/Onboarding/WrongKeyWatcher.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"

namespace quendra {
namespace {

// One finished practice serves the done states of several pages, so it fills the fields of all
// three practice boxes at once.
Practice completePractice() {
    Practice practice;
    practice.held = practice.tapped = true;
    practice.startStopText =
        "Can we move the meeting to three. Hands free is handy for longer thoughts like this one.";
    practice.messages = {"Yes, the draft is ready."};
    practice.note = Practice::SendNote::sentByPhrase;
    practice.sentByPhrase = practice.wakeTried = true;
    practice.wakeText = "Remind me to call the dentist at three.";
    return practice;
}

// The second entry's "airpods" is the uid that the silent state selects further down, so the two
// strings have to match.
std::vector<Microphone> sampleMicrophones() {
    return {{"builtin", "Built-in Audio Analog Stereo"}, {"airpods", "AirPods"}};
}

}  // namespace

std::vector<SetupPreviewEntry> SetupPreviews::entries(const std::function<std::string()>& commandWord) {
    const HotkeyChoice rightOption = HotkeyChoice::rightOption();
    const std::optional<std::string> wrongKey = WrongKeyWatcher::hintText(58, std::nullopt, rightOption, false);
    const std::optional<std::string> wrongLetter = WrongKeyWatcher::hintText(0, "a", rightOption, false);
    const std::vector<float> listening{0.05f, 0.08f}, silent{0, 0, 0}, quiet{0.1f, 0.12f, 0.1f},
        heard{0.1f, 0.12f, 0.5f, 0.62f, 0.58f, 0.55f, 0.3f};

    std::vector<SetupPreviewEntry> entries;
    // The order inside matters: phrases and page are set first and the change runs last, so a row
    // can override them. The row without a send phrase relies on this when it clears the text
    // built here.
    auto add = [&](std::string name, SetupPage page, auto&& change) {
        // Asked once per row and kept, so the send and wake phrases of one state come from the
        // same word even if the next call would answer differently.
        const std::string word = commandWord();
        SetupPreview preview;
        preview.send = SetupTexts::offeredSendPhrase(word);
        preview.wake = word == kPetName ? "Hey " + word : word;
        preview.page = page;
        change(preview);
        entries.push_back({std::move(name), std::move(preview)});
    };
    auto same = [](SetupPreview&) {};
    // The returned function runs after this call has ended, so it must hold its arguments by
    // value.
    auto model = [](ModelStatus status, std::optional<bool> onDisk) {
        return [status, onDisk](SetupPreview& p) {
            p.model = status;
            p.modelOnDisk = onDisk;
        };
    };
    // Replaces the whole microphone reading, with an empty uid. A row that wants another uid must
    // set it after calling this, as the silent state does.
    auto granted = [&](float level, const std::vector<float>& levels, bool anySound, double seconds) {
        return [levels, level, anySound, seconds](SetupPreview& p) {
            p.permission = PermissionState::granted;
            p.mic = {sampleMicrophones(), "", level, levels, anySound, seconds};
        };
    };
    auto complete = [](SetupPreview& p) { p.practice = completePractice(); };
    auto flow = [](SetupFlow flow) { return [flow](SetupPreview& p) { p.flow = flow; }; };

    add("1-welcome", SetupPage::welcome, same);
    // This row and the next two share the loading status and differ only in modelOnDisk: unknown
    // for checking, false for downloading, true for loading.
    add("2-model-checking", SetupPage::model, model(ModelStatus::loading(), std::nullopt));
    add("2b-model-downloading", SetupPage::model, model(ModelStatus::loading(), false));
    add("2c-model-loading", SetupPage::model, model(ModelStatus::loading(), true));
    add("2d-model-ready", SetupPage::model, model(ModelStatus::ready(), true));
    add("2e-model-failed", SetupPage::model,
        model(ModelStatus::failed("The Internet connection appears to be offline."), false));
    add("3-microphone", SetupPage::microphone, [](SetupPreview& p) { p.mic.devices = sampleMicrophones(); });
    add("3b-microphone-denied", SetupPage::microphone, [](SetupPreview& p) {
        p.permission = PermissionState::denied;
        p.mic.devices = sampleMicrophones();
    });
    // Permission is granted but the device list stays empty, unlike the other granted rows, which
    // get the two sample microphones.
    add("3c-microphone-no-device", SetupPage::microphone, [](SetupPreview& p) {
        p.permission = PermissionState::granted;
        p.mic.seconds = 5;
    });
    add("3d-microphone-listening", SetupPage::microphone, granted(0.08f, listening, true, 1));
    // Silent and quiet are separate cases: here every level is 0 and anySound is false after 5
    // seconds, while the quiet row has levels up to 0.12 with anySound true after 9.
    add("3e-microphone-silent", SetupPage::microphone, [&](SetupPreview& p) {
        granted(0, silent, false, 5)(p);
        p.mic.uid = "airpods";
    });
    add("3f-microphone-quiet", SetupPage::microphone, granted(0.1f, quiet, true, 9));
    add("3g-microphone-heard", SetupPage::microphone, granted(0.58f, heard, true, 3));
    add("4-accessibility", SetupPage::accessibility, same);
    add("4b-accessibility-waiting", SetupPage::accessibility,
        [](SetupPreview& p) { p.permission = PermissionState::waiting; });
    add("5-basic1-start-stop", SetupPage::startStop, same);
    add("5b-basic1-done", SetupPage::startStop, complete);
    add("5c-basic1-wrong-key", SetupPage::startStop, [&](SetupPreview& p) { p.wrongKey = wrongKey; });
    add("5d-basic1-wrong-letter", SetupPage::startStop, [&](SetupPreview& p) { p.wrongKey = wrongLetter; });
    add("6-basic2-send", SetupPage::sending, same);
    add("6b-basic2-sent", SetupPage::sending, complete);
    add("6c-basic2-no-send-phrase", SetupPage::sending, [](SetupPreview& p) { p.send.clear(); });
    add("7-basic3-power-off", SetupPage::wake, same);
    // Completing the practice replaces only the practice field, so the switch turned on before it
    // stays on.
    add("7b-basic3-power-on-tried", SetupPage::wake, [&](SetupPreview& p) {
        p.powerOn = true;
        complete(p);
    });
    add("7c-basic3-power-paused", SetupPage::wake, [](SetupPreview& p) {
        p.powerOn = true;
        p.wakePaused = "Paused. No microphone is connected. Connect your headphones or plug in a mic.";
    });
    add("8-done", SetupPage::done, same);
    add("8b-done-power-on", SetupPage::done, [](SetupPreview& p) { p.powerOn = true; });
    add("tour-1-send", SetupPage::sending, flow(SetupFlow::tour));
    add("tour-2-power", SetupPage::wake, flow(SetupFlow::tour));
    add("tips-1-start-stop", SetupPage::startStop, flow(SetupFlow::tips));
    add("tips-4-done", SetupPage::done, flow(SetupFlow::tips));
    return entries;
}

}  // namespace quendra
