#pragma once
// The handful of settings and states that decide whether dictation can work at all, taken from
// the running application on demand: wake word listening, the microphone,
// the accessibility permission, the speech model and the start and stop sounds. Written to the
// application log as one fixed-format line (the log checker and the read-back depend on its
// wording), read back from such a line, and summarised in the "Right now" line.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

class MicRouter;
class Settings;
struct MicInput;

struct LiveSettings {
    enum class Model { ready, loading, failed };

    bool powerListening = false;
    std::string wakePhrase;
    std::optional<bool> commandsMustStartWithPower;  // never set in a live snapshot
    std::optional<std::string> mic;
    bool chosenMicMissing = false;
    bool accessibility = false;
    Model model = Model::loading;
    bool playSounds = false;
    bool operator==(const LiveSettings&) const = default;

    // A snapshot of the running application; main loop only. `router` may be absent (no
    // microphone routing yet: no microphone, and no choice counts as missing);
    // `accessibilityTrusted` is the platform's trust check, asked without prompting.
    static LiveSettings current(const Settings& settings, const MicRouter* router, bool accessibilityTrusted);

    // Whether the microphone chosen in the settings is missing from the connected inputs: never
    // for "auto"; an empty choice means the system default input (not missing when there is none).
    static bool choiceMissing(const std::string& choice, const std::optional<std::string>& defaultUID,
                              const std::vector<MicInput>& inputs);

    // "settings: wake word listening=on, mic=AirPods Pro (present), accessibility=on, model=ready,
    // sounds=on". Control characters of a microphone's name become blanks, so a device name can
    // never start a log line of its own.
    std::string logLine() const;
    // "Wake word listening: on · Mic: AirPods Pro · Accessibility: on".
    std::string summaryLine() const;
    // A settings line (with or without the log's "[stamp] " prefix) back to its snapshot; the
    // wake phrase is the command word in force, lower-cased. Nothing for any other line.
    static std::optional<LiveSettings> parseLogLine(std::string_view line);
};

std::string rawValue(LiveSettings::Model model);
std::optional<LiveSettings::Model> liveModelFromRawValue(std::string_view text);

}  // namespace quendra
