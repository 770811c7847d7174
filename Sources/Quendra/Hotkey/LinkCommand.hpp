#pragma once
// The commands of the application's own links ("quendra://start", "quendra:///toggle",
// "quendra:privacy"), read from a link, with the two rules around them: which applications count
// as another application for a link-started dictation, and the log line of how long a link took
// to become a recording.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendra {

struct LinkCommand {
    enum class Kind { start, stop, toggle, listenOn, listenOff, privacy };
    Kind kind = Kind::start;

    // "start", "stop", "toggle", "listen-on", "listen-off", "privacy".
    std::string_view rawValue() const;
    static std::optional<LinkCommand> fromRawValue(std::string_view text);
    // The command of a "quendra:" link (scheme and command in any case): the host, then each
    // path component, then the whole text without "quendra:", each trimmed of "/" and skipping
    // empty words and "do"; the first that is a command wins.
    static std::optional<LinkCommand> fromURL(std::string_view url);
    // The scheme as written before the first ":", when the link has a valid one.
    static std::optional<std::string> scheme(std::string_view url);

    // Start, toggle and listen-on turn the microphone on.
    bool opensMicrophone() const;
    // False for an application that is not a regular one or has no identifier, and for the
    // assistant and automation senders; true for every other.
    static bool isFromOtherApp(const std::optional<std::string>& bundleIdentifier, bool isRegular);
    // "link: start gap 312ms (link received to recording; microphone opened in 80ms)", or the
    // unknown form when no audio came.
    static std::string startGapLine(std::chrono::system_clock::time_point linkReceivedAt,
                                    std::optional<std::chrono::system_clock::time_point> recordingAt,
                                    std::optional<int64_t> micOpenMs);

    bool operator==(const LinkCommand&) const = default;
};

}  // namespace quendra
