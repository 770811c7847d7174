/*
 * Makes the sentences of the setup pages from phrases, key names and states, and keeps nothing
 * between calls. Some results carry ** around words to be bold; these have to pass through
 * `styledText` before a rich-text label shows them. Others, such as the model status, are finished
 * plain text. Where a text may be left out, the function returns an empty optional.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Settings/GlobalKeys.hpp"
#include "Sources/Quendra/Transcription/ModelDownloadText.hpp"

namespace quendra::SetupTexts {
namespace {

// Working byte by byte is fine for UTF-8: the bytes of a multi-byte character are never equal to
// these ASCII characters and pass through unchanged.
void appendEscaped(std::string& html, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '<': html += "&lt;"; break;
        case '>': html += "&gt;"; break;
        case '&': html += "&amp;"; break;
        case '"': html += "&quot;"; break;
        case '\'': html += "&#39;"; break;
        case '\n': html += "<br>"; break;
        default: html += c;
        }
    }
}

std::string quoted(const std::string& phrase) { return "“" + phrase + "”"; }

}  // namespace

// Turns pairs of ** into bold and escapes everything else, so only the tags added here act as
// markup: "**Tap** a<b" becomes "<b>Tap</b> a&lt;b".
std::string styledText(std::string_view markdown) {
    std::string html;
    size_t at = 0;
    while (at < markdown.size()) {
        const size_t open = markdown.find("**", at);
        // Without an opening mark, `close` is npos as well, so the single test below ends the loop
        // in both cases.
        const size_t close = open == std::string_view::npos ? open : markdown.find("**", open + 2);
        if (close == std::string_view::npos) break;
        appendEscaped(html, markdown.substr(at, open - at));
        html += "<b>";
        appendEscaped(html, markdown.substr(open + 2, close - open - 2));
        html += "</b>";
        at = close + 2;
    }
    // The rest after the last complete pair, including a lone mark: "a **b" has no closing mark
    // and comes out unchanged.
    if (at < markdown.size()) appendEscaped(html, markdown.substr(at));
    return html;
}

std::string holdTask(const std::string& symbol) {
    return "**Hold** " + symbol + ", say something, let go. The text lands where you're typing.";
}

std::string tapTask(const std::string& symbol) {
    return "**Tap** " + symbol + " once to talk hands-free. Tap again to stop.";
}

// Only one warning is given at a time, and the missing permission comes before the model. No value
// means that nothing stands in the way.
std::optional<std::string> practiceWarning(bool accessibilityOff, bool modelNotReady, const std::string& paneName) {
    if (accessibilityOff)
        return paneName + " is still off, so the hotkey can't work yet. " +
               PlatformWords::onLinux("Switch on Quendra in System Settings, or skip this for now.");
    if (modelNotReady) return "The speech model is still getting ready (see below). Try again in a moment.";
    return std::nullopt;
}

std::string modelStatusText(const ModelStatus& status) {
    switch (status.kind) {
    case ModelStatus::Kind::loading:
        // Real progress is preferred; the general sentence with the size serves until there is
        // some.
        if (status.download) return modelDownloadText(*status.download);
        return "Downloading the speech model (about " + status.downloadSize + ", first time only)…";
    case ModelStatus::Kind::ready: return "Speech model ready";
    case ModelStatus::Kind::failed: break;
    }
    // A failed connection gets the general advice even if there is a message. Any other message is
    // followed by a second sentence, so it should end as a sentence itself.
    if (status.connectionFailed || status.message.empty())
        return "Couldn't download the speech model yet. It tries again by itself; check your internet connection.";
    return status.message + " It tries again by itself.";
}

// Puts the command word in lower case before adding the verb: "Quendra" gives "quendra send".
std::string offeredSendPhrase(const std::string& commandWord) { return unicode::lowercased(commandWord) + " send"; }

std::string offerButton(const std::string& phrase) { return "Use " + quoted(phrase) + " as my send phrase"; }

// The first half of a sentence that `phraseTail` ends. It stops after "presses" with no space, and
// the tail begins with one, leaving room for the key between them. Only this half has bold marks.
std::string phraseLead(const std::string& phrase) {
    return "End with **" + quoted(phrase) + "**. Quendra pastes your words and presses";
}

std::string phraseTail(const std::string& phrase) { return " for you. " + quoted(phrase) + " itself is not typed."; }

// Before anything has been sent or pasted, the line is an invitation to try, or nothing if no
// phrase is set. The flag is true only when the phrase itself did the sending.
std::optional<NoteLine> noteLine(const std::optional<Practice::SendNote>& note, const std::string& phrase,
                                 const std::string& key) {
    using Note = Practice::SendNote;
    if (!note) {
        if (phrase.empty()) return std::nullopt;
        return NoteLine{false, "Try it: hold " + key + " and say “yes, the draft is ready, " + phrase + "”."};
    }
    switch (*note) {
    case Note::sentByPhrase: return NoteLine{true, "Sent. " + quoted(phrase) + " pressed Return for you and was not typed."};
    case Note::sentByHand: return NoteLine{false, "Sent by hand. Now try it with " + quoted(phrase) + " at the end."};
    case Note::pastedNotSent:
        return NoteLine{false, "Pasted, not sent. Without " + quoted(phrase) +
                                   ", your words wait in the box until you press Return."};
    }
    return std::nullopt;
}

std::string wakeTitle(const std::string& wake) { return "Start with your voice: " + quoted(wake); }

std::string wakeExplanation(const std::string& wake) {
    return "Say **" + quoted(wake) + "** and Quendra starts listening hands-free, no key needed. Then just talk. " +
           "It's **off** until you turn it on.";
}

std::string listenLabel(const std::string& wake) { return "Listen for " + quoted(wake); }

// Paused wins over both other states: even with `on` true the badge reads "PAUSED".
std::string badge(bool on, bool paused) { return paused ? "PAUSED" : on ? "ON" : "OFF"; }

std::string wakePrivacy(const std::string& wake) {
    return "While it's on, the microphone listens for " + quoted(wake) + " right here on this computer. Nothing leaves your computer.";
}

std::string wakeTry(bool on, const std::string& wake, const std::string& symbol) {
    if (!on) return "Turn it on above to try it.";
    return "Try it: say " + quoted(wake) + ", wait for the start sound, say something, then tap " + symbol +
           " to finish.";
}

std::string recapHotkey(const std::string& compactName) {
    return "**Hold " + compactName + "** to talk. Tap it for hands-free, tap again to stop.";
}

// An empty phrase means none is set, so the line points to Settings instead of quoting nothing.
std::string recapSend(const std::string& phrase) {
    if (phrase.empty()) return "Set a **send phrase** in Settings to paste and press Return by voice.";
    return "End with **" + quoted(phrase) + "** to paste and press Return.";
}

std::string recapWake(const std::string& wake, bool on) {
    // One key switches both ways, so the ending names the opposite of the present state. The key's
    // name is put in bold here, once for both endings.
    const std::string key = "**" + GlobalKeys::text(GlobalKeys::toggleListening) + "**";
    return "Say **" + quoted(wake) + "** to start with no key. " +
           (on ? "It's on; " + key + " turns it off." : "It's off for now; " + key + " turns it on.");
}

}  // namespace quendra::SetupTexts
