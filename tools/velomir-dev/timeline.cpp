// timeline: the end-to-end diarizers' timeline fed chunk by chunk with given predictions.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimeline.hpp"
#include "Velomir/Diarization/EndToEnd/DiarizerTimelineError.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <charconv>
#include <cmath>
#include <iostream>
#include <optional>
#include <string_view>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// Comma-separated values, read in the C locale; empty text is no values.
std::vector<float> valuesOf(std::string_view text, const std::string& chunk) {
    // An empty side of a chunk becomes an empty vector here. Without this return the loop would
    // see one empty field and throw, so "0.9/" and "/0.4" would be refused.
    std::vector<float> values;
    if (text.empty()) return values;
    // The bound is inclusive so that a trailing comma is caught. For "0.1,0.2" start goes 0, 4, 8
    // and the loop ends at size 7; for "0.1," start reaches 4, equal to the size, and the empty
    // last field is refused below.
    for (std::size_t start = 0; start <= text.size();) {
        // find gives npos when no comma is left, and min turns that into the end of the text, so
        // the last field needs no separate branch.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        float value = 0;
        const char* first = text.data() + start;
        const char* last = text.data() + comma;
        // from_chars skips no blanks and stops at the first character it can't use, so "0.5x"
        // parses as 0.5 with end short of last. That is why end is compared with last as well as
        // the error code.
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc() || end != last || first == last)
            throw commandline::UsageError("a chunk is FINALIZED[/TENTATIVE], each comma-separated values, not '" +
                                          chunk + "'");
        values.push_back(value);
        start = comma + 1;
    }
    return values;
}

// Reads an optional whole number: nullopt means the option was absent, so callers choose their own
// default or keep the absence. The default upper bound of 1e9 fits std::int64_t, and doubles hold
// whole numbers of that size exactly.
std::optional<std::int64_t> wholeOption(commandline::CommandArguments& arguments, std::string_view name,
                                        double lowest, double highest = 1e9) {
    const auto text = arguments.value(name);
    if (!text) return std::nullopt;
    const double value = commandline::numberOption(*text, name, lowest, highest);
    // The option is parsed as a double, so the whole-number test is by value and not by spelling:
    // 3.0 gives 3, while 2.5 is a usage error instead of being cut to 2.
    if (value != std::floor(value)) throw commandline::UsageError(std::string(name) + " takes a whole number");
    return static_cast<std::int64_t>(value);
}

// Both thresholds share this default of 0.5 when absent. The bounds reach far outside 0 to 1, so
// thresholds for --logits can be negative or large.
float thresholdOption(commandline::CommandArguments& arguments, std::string_view name) {
    const auto text = arguments.value(name);
    return text ? static_cast<float>(commandline::numberOption(*text, name, -1e6, 1e6)) : 0.5f;
}

// Frames print as a half-open range: [3, 5) covers frames 3 and 4. The times come from the
// segment's own startTime and endTime, not from arithmetic here.
void printSegment(const char* kind, const velomir::DiarizerSegment& segment) {
    std::cout << kind << " " << segment.speakerIndex << " [" << segment.startFrame << ", " << segment.endFrame
              << ") activity " << fixedDecimal(segment.activity, 4) << " " << fixedDecimal(segment.startTime(), 2)
              << "-" << fixedDecimal(segment.endTime(), 2) << " s\n";
}

void runTimeline(commandline::CommandArguments& arguments) {
    // Starts from one speaker and 0.08 s frames. The frame duration stays at that value unless
    // --frame-seconds is given; the speaker count is assigned again on the next line.
    velomir::DiarizerTimelineConfig config = velomir::DiarizerTimelineConfig::withSpeakers(1, 0.08f);
    config.numSpeakers = wholeOption(arguments, "--speakers", 1, 64).value_or(1);
    if (const auto seconds = arguments.value("--frame-seconds"))
        config.frameDurationSeconds = static_cast<float>(commandline::numberOption(*seconds, "--frame-seconds", 1e-6, 3600));
    config.onsetThreshold = thresholdOption(arguments, "--onset");
    config.offsetThreshold = thresholdOption(arguments, "--offset");
    config.onsetPadFrames = wholeOption(arguments, "--onset-pad", 0).value_or(0);
    config.offsetPadFrames = wholeOption(arguments, "--offset-pad", 0).value_or(0);
    config.minFramesOn = wholeOption(arguments, "--min-frames-on", 0).value_or(0);
    config.minFramesOff = wholeOption(arguments, "--min-frames-off", 0).value_or(0);
    // Unlike the options above, this one gets no value_or: an absent --max-stored stays nullopt in
    // the configuration, which is distinct from an explicit 0.
    config.maxStoredFrames = wholeOption(arguments, "--max-stored", 0);
    if (arguments.flag("--logits")) config.activityType = velomir::DiarizerActivityType::logits;
    // The flag is the negative of the field, so segments are stored unless --no-store is given.
    config.storeSegments = !arguments.flag("--no-store");
    const bool finalize = arguments.flag("--finalize");
    // The first chunk is taken as a required positional and the loop gathers the rest, in
    // command-line order. That order matters, as all of them go to one timeline that carries its
    // state from chunk to chunk.
    std::vector<std::string> chunks{arguments.positional("CHUNK")};
    while (const auto chunk = arguments.optionalPositional()) chunks.push_back(*chunk);
    // All options and chunks have been taken by this point, so finish comes before the timeline is
    // built and before anything is printed.
    arguments.finish();

    velomir::DiarizerTimeline timeline(config);
    std::optional<std::string> firstRefusal;
    // The index printed with each result counts chunks from 0 and advances for refused ones too,
    // so it matches the position on the command line.
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const std::string& chunk = chunks[index];
        const std::size_t slash = chunk.find('/');
        // Without a slash, find returns npos and substr(0, npos) is the whole chunk. "0.9,0.1/0.4"
        // gives finalized {0.9, 0.1} and tentative {0.4}. A second slash stays in the tentative
        // text, where valuesOf rejects it. This parsing is outside the try below, so a malformed
        // chunk ends the command, while a refusal by the timeline does not.
        const auto finalized = valuesOf(std::string_view(chunk).substr(0, slash), chunk);
        const auto tentative =
            slash == std::string::npos ? std::vector<float>{} : valuesOf(std::string_view(chunk).substr(slash + 1), chunk);
        try {
            // A DiarizerTimelineError thrown here skips the printing below, so a refused chunk
            // shows none of the counts or segments of an accepted one.
            const auto update = timeline.addPredictions(finalized, tentative);
            std::cout << "chunk " << index << " start " << update.chunkResult.startFrame << " frames "
                      << update.chunkResult.finalizedFrameCount << " tentative "
                      << update.chunkResult.tentativeFrameCount << "\n";
            for (const auto& segment : update.finalizedSegments) printSegment("finalized", segment);
            for (const auto& segment : update.tentativeSegments) printSegment("tentative", segment);
        } catch (const velomir::DiarizerTimelineError& error) {
            std::cout << "chunk " << index << " refused\n";
            std::cerr << "chunk " << index << ": " << error.what() << "\n";
            // Later refusals are still written to standard error, but the first one is kept as the
            // command's own error.
            if (!firstRefusal) firstRefusal = error.what();
        }
    }
    // Finalizing waits until the last chunk has been offered, and happens even when some were
    // refused.
    if (finalize) {
        timeline.finalize();
        std::cout << "finalized at frame " << timeline.numFinalizedFrames() << "\n";
        // The slot key is not printed; the number shown is each segment's speakerIndex.
        // isFinalized chooses between the two labels within the one list.
        for (const auto& [slot, speaker] : timeline.speakers())
            for (const auto& segment : speaker->finalizedSegments())
                printSegment(segment.isFinalized ? "speaker-final" : "speaker-look-ahead", segment);
    }
    // Thrown last so that the remaining chunks and the --finalize listing are printed before the
    // command fails.
    if (firstRefusal) throw std::runtime_error(*firstRefusal);
}

}  // namespace

// Ties the help text to runTimeline. The defaults and output formats are spelled out here by hand,
// so a change to either in the code above has to be made here too.
CommandGroup timelineGroup() {
    return {"timeline",
            "feeds the end-to-end diarizers' timeline (DiarizerTimeline) given predictions, chunk by chunk",
            {{"timeline CHUNK... [--speakers N] [--frame-seconds S] [--onset T] [--offset T] [--onset-pad N]\n"
              "      [--offset-pad N] [--min-frames-on N] [--min-frames-off N] [--max-stored N] [--logits]\n"
              "      [--no-store] [--finalize]",
              "each CHUNK is FINALIZED[/TENTATIVE], comma-separated values frame by frame, slot by slot\n"
              "      (1 slot, 0.08 s frames and thresholds 0.5 unless said); prints \"chunk INDEX start FRAME\n"
              "      frames N tentative N\" and its \"finalized\"/\"tentative SLOT [START, END) activity A\n"
              "      START-END s\" segments; a refused chunk changes nothing, the rest still run and the\n"
              "      command exits 1; --finalize then turns the look-ahead final and lists each slot's\n"
              "      segments (\"speaker-look-ahead\" for those it moved)"}},
            runTimeline};
}

}  // namespace velomirdev
