// The reading voice's texts: its status line, the bar's wait, the switch's caption, the alerts'.
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"

#include "Sources/Quendra/Commands/VoiceCommandTable.hpp"
#include "Sources/Quendra/ReadAloud/PercentGate.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {

// The basic voice is mentioned only when it is both kept and in use: with Read Aloud off nothing
// is read, so the note would be wrong.
std::string ReadingVoice::statusLine() const {
    const bool systemVoiceInUse = s_.settings.appleVoiceUntilDownload.get() && s_.settings.readAloud.get();
    return statusText(state_, megabytes(), systemVoiceInUse);
}

// Works from its arguments alone, so tests can ask for any state. The fraction counts only while
// downloading, and `systemVoiceInUse` only when the voice is not installed.
std::string ReadingVoice::statusText(const State& state, int megabytes, bool systemVoiceInUse) {
    const std::string size = std::to_string(megabytes) + " MB";
    switch (state.kind) {
    case Kind::downloading:
        // Parts of a percent are dropped, so 0.4299 shows as 42%. 0.29 still shows as 29%,
        // although 0.29 * 100 comes out just under 29 in floating point.
        return "Downloading\u2026 " + std::to_string(PercentGate::wholePercent(state.fraction)) + "% of " + size;
    case Kind::notInstalled:
        return "Not downloaded yet, " + size + (systemVoiceInUse ? ". Read Aloud uses the basic voice until then." : "");
    case Kind::queued:
        return "Downloads after the speech model, " + size;
    case Kind::failed:
        return "Couldn't download the reading voice. Check your connection.";
    case Kind::installed:
        return "English (default), installed, " + size;
    }
    // Reached only by a value outside the listed kinds. Without a default branch, compilers can
    // warn when a new kind has no text.
    return {};
}

std::string ReadingVoice::readyText(double fraction) {
    return "Getting the reading voice ready\u2026 " + std::to_string(PercentGate::wholePercent(fraction)) + "%";
}

std::string ReadingVoice::readAloudHint() const { return readAloudHint(turnOnWhenReady_, s_.settings); }

std::string ReadingVoice::readAloudHint(bool turnOnWhenReady, const Settings& settings) {
    // Tested first because `readAloud` can still be off during the wait, and the last hint would
    // then invite a command that can't read yet.
    if (turnOnWhenReady) return "Turns on when the reading voice is ready";
    if (settings.readAloud.get())
        return "Press the shortcut or Esc to stop, or say \u201C" + VoiceCommands::phrase(VoiceCommand::wake, settings) +
               " stop\u201D.";
    return "Say \u201C" + VoiceCommands::phrase(VoiceCommand::read, settings) +
           "\u201D to hear the selected text or the newest reply.";
}

std::string ReadingVoice::offerText(int megabytes) {
    return "Read Aloud now uses a natural voice. It sounds natural and runs on your computer; nothing you read is sent "
           "anywhere. " +
           std::to_string(megabytes) + " MB, one-time download.";
}

std::string ReadingVoice::missingText(int megabytes, bool downloadedBefore) {
    const std::string size = std::to_string(megabytes) + " MB";
    // A voice that was never here must not be called gone, so the two cases have their own
    // wording.
    if (!downloadedBefore)
        return "The reading voice hasn't been downloaded yet, so Read Aloud has been switched off. Download it (" +
               size + ") to switch Read Aloud on, now or later with the Read Aloud switch in Settings \u203A General.";
    return "The reading voice is no longer on this computer, so Read Aloud has been switched off. Download it again (" +
           size + ") to switch Read Aloud back on.";
}

std::string ReadingVoice::offerText() const { return offerText(megabytes()); }
std::string ReadingVoice::missingText() const {
    return missingText(megabytes(), s_.settings.readingVoiceDownloaded.get());
}

}  // namespace quendra
