#pragma once
// "--read-speed-test": measures reading aloud from the outside, each result one line beginning
// "read-speed-test: ". Four sections, run in this order when named (all four when none is):
// apple (which system-voice rate gives each reading speed's speed-up), stretch (how long half a
// second lasts after the natural voice's time stretch), speeds (how soon the natural voice starts
// and how long it reads a paragraph at each speed) and confirm (how soon short replies start with
// the voice unloaded, from a reply clip, and warmed at the command); click, only when named, times
// a read request's first audio with the voice installed, unloaded and then loaded. `--runs <n>` (3
// when missing or not a whole number) repeats the measured reads of speeds, confirm and click.
#include "Sources/Quendra/Settings/ReadingSpeed.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace avfoundation {
class SpeechSynthesizer;
}
namespace foundation {
class MainLoop;
}

namespace quendra::ReadSpeedBench {

// The paragraph of the apple and speeds sections (278 characters).
extern const char* const sampleText;

struct Options {
    bool apple = false, stretch = false, speeds = false, confirm = false, click = false;
    long long runs = 3;
};
// Unknown arguments are ignored; no section named runs the first four.
Options parseOptions(const std::vector<std::string>& arguments);

// The seconds of audio the synthesizer writes for the sample paragraph, in the system voice the
// read-aloud feature picks for it, at `rate` (none: the default rate); what was counted so far
// after `timeoutSeconds`.
double appleSeconds(avfoundation::SpeechSynthesizer& synthesizer, foundation::MainLoop& loop,
                    std::optional<float> rate, double timeoutSeconds = 60);
// The sweep's rates: 0.30 to 0.70 in steps of 0.01, each rounded once to single precision.
std::vector<float> sweepRates();
// How much faster than the default a length is: default ÷ max(seconds, 0.001).
double speedUp(double defaultSeconds, double seconds);

// How long one read took: its first audio (-1 when the player scheduled none) and its end, in
// seconds from its start.
struct Timing {
    double first = -1, total = 0;
};

// What the speeds and confirm sections drive: the read-aloud speaker and the natural voice's
// English pack.
struct ReadingPath {
    std::function<bool()> installed;
    std::function<void()> load;              // failures ignored
    std::function<void()> unload;            // logged when it was loaded
    std::function<void()> makeClips;         // the pack's missing ready-made reply clips
    std::function<void()> warmInBackground;  // starts loading it unless loaded; returns at once
    std::function<void(double seconds)> wait;
    std::function<void(const std::string& text)> forgetClip;
    std::function<void(std::optional<ReadingSpeed>)> setSpeed;  // none: the setting's
    std::function<Timing(const std::string& text, bool learn)> read;
    // A read request's: the voice asked to get ready, the text prepared and read, timed from the
    // request.
    std::function<Timing(const std::string& text)> request;
};
// The application's: `Speaker::shared()`, `NaturalVoice::shared()`, the main loop.
ReadingPath applicationReadingPath();

// Runs the named sections, printing as it goes; `print` gets each line without its line feed.
void run(const Options& options, const std::function<void(const std::string&)>& print, const ReadingPath& path);

// The mode: its environment (the natural voice allowed, silent and kept ready; a fresh clip
// folder, removed after), the log on standard output, the sections. 0, or 2 for a run count
// below 1 where a section needs runs.
int runMode(const std::vector<std::string>& arguments);

}  // namespace quendra::ReadSpeedBench
