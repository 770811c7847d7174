/*
 * Picks the words and the look for each state of the model row, the microphone result and the log
 * caption. The functions hold no state and decide nothing about the model or the microphone: the
 * view model passes in the step or verdict, and the page draws what comes back.
 */
#include "Sources/Quendra/Menu/TroubleshootingTexts.hpp"

#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

namespace quendra::TroubleshootingTexts {

std::string deniedText() {
    // Goes through the same replacement as the button's caption below, so the sentence names the
    // button as it reads on screen.
    return PlatformWords::onLinux("Quendra isn't allowed to use the microphone, so dictation can't hear you. Click Open "
                                  "System Settings and switch on Quendra in the Microphone list.");
}
std::string openSystemSettingsButton() { return PlatformWords::onLinux("Open System Settings"); }

ModelRow modelRow(ModelStep step, const std::string& downloadSize, const std::optional<ModelDownload>& download) {
    using Look = ModelRow::Look;
    // Has no default, so a compiler can warn when a new step lacks its row. The return after it
    // covers a value outside the enum.
    switch (step) {
    case ModelStep::checking: return {Look::working, "Checking for the speech model\u2026", std::nullopt};
    case ModelStep::downloading:
        // Progress is shown only in the downloading stage. With no download, or one in another
        // stage, the size stands in: "0.6 GB" gives "Downloading the speech model (about 0.6
        // GB)…".
        return {Look::working,
                download && download->stage == ModelDownload::Stage::downloading ? modelDownloadText(*download)
                                              : "Downloading the speech model (about " + downloadSize + ")\u2026",
                "First time only. You can keep using your computer while it downloads."};
    case ModelStep::making:
        // Builds its own stage value, so the title is right even when the caller passes no
        // download.
        return {Look::working, modelDownloadText(ModelDownload::at(ModelDownload::Stage::making)),
                "The download is in. The speech model is made from it on this computer, once."};
    case ModelStep::loading:
        return {Look::working, "Loading the speech model\u2026",
                "It's already on this computer. Loading takes a few seconds, longer after an update."};
    case ModelStep::ready:
        return {Look::done, "Speech model ready.",
                "Downloaded and loaded. Your voice is turned into text on this computer and never uploaded."};
    case ModelStep::failed:
        return {Look::problem, "The speech model couldn't download",
                "Check your internet connection, then click Try Again. Quendra also keeps trying by itself."};
    }
    return {Look::working, {}, std::nullopt};
}

MicResult micResult(MicVerdict verdict, const std::string& micName, bool lidSilencesIt) {
    using Look = MicResult::Look;
    switch (verdict) {
    case MicVerdict::heard: return {Look::done, heardText, {}};
    case MicVerdict::quiet: return {Look::quietProblem, quietTitle, quietText};
    case MicVerdict::silent:
        // The lid matters for silence alone; a heard or quiet verdict ignores the flag.
        if (lidSilencesIt) return {Look::lidClosed, lidClosedTitle, lidClosedProblemText};
        // The name opens both title and text, as in "Blue Yeti sent no sound".
        return {Look::silentProblem, micName + " sent no sound",
                micName + " is connected but silent. If it's AirPods or a headset, put them in your ears, "
                          "wait for the chime, and check it isn't muted. Or pick another microphone above."};
    case MicVerdict::noDevice:  // the check shows the no-microphone problem instead of a result
    case MicVerdict::listening:
    case MicVerdict::denied:
    case MicVerdict::notAsked: break;
    }
    // Until there is something to report, the prompt stays up.
    return {Look::prompt, promptHeadline, promptCaption};
}

std::string fullLogCaption(bool logDictatedText) {
    // Switching the setting off doesn't remove what was logged before, so the second caption still
    // warns of it.
    return logDictatedText ? "Includes what you dictated. Share it only with support."
                           : "Dictated text logging is off. Earlier log entries may still contain text recorded while "
                             "it was on.";
}

}  // namespace quendra::TroubleshootingTexts
