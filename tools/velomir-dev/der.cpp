// der and der-mask: speaker turns scored against reference turns (the diarization error rate),
// and the frames its collar leaves unscored. Turn files are JSON lists of
// {"speaker", "start", "end"} in seconds, as the diarizer commands write them with --json.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/Streaming/DiarizationDER.hpp"
#include "Velomir/Diarization/Streaming/SpeakerTurnsJSON.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// Reads speaker turns from JSON files and either scores one set against another or shows which
// frames the collar takes out of the scoring. Both commands read turns the same way and share the
// defaults of 0.01 s a frame and no collar, so a mask printed with the same step and collar
// belongs to the same scoring setup. The scoring itself is done by DiarizationDER; the code here
// parses options and prints.
std::vector<velomir::DERSpeakerSegment> readTurns(const std::filesystem::path& file) {
    return decodedInputFile(file, velomir::speakerTurnsFromJSON);
}

// Any number: the scorer itself refuses a step or collar it cannot use, naming the value.
double anyNumber(commandline::CommandArguments& arguments, std::string_view name, double fallback) {
    const auto text = arguments.value(name);
    if (!text) return fallback;
    // The lowest finite double is the negative of max(), whereas min() is the smallest positive
    // normal value, so this pair spans the finite numbers.
    constexpr double most = std::numeric_limits<double>::max();
    return commandline::numberOption(*text, name, -most, most);
}

// The rate is printed with four decimals, the durations with three, and the speaker mapping
// follows as one line per pair.
void runDer(commandline::CommandArguments& arguments) {
    const double step = anyNumber(arguments, "--step", 0.01);
    const double collar = anyNumber(arguments, "--collar", 0);
    const std::filesystem::path referenceFile = arguments.positional("REFERENCE");
    const std::filesystem::path hypothesisFile = arguments.positional("HYPOTHESIS");
    arguments.finish();
    // The two files are read as arguments of one call, whose evaluation order C++ leaves open.
    // When both are bad, either one may be reported.
    const auto result = velomir::DiarizationDER::compute(readTurns(referenceFile), readTurns(hypothesisFile), step,
                                                         collar);
    std::cout << "der " << fixedDecimal(result.der, 4) << "\n"
              << "confusion " << fixedDecimal(result.confusion, 3) << "\n"
              << "false alarm " << fixedDecimal(result.falseAlarm, 3) << "\n"
              << "miss " << fixedDecimal(result.miss, 3) << "\n"
              << "total reference speech " << fixedDecimal(result.totalRefSpeech, 3) << "\n";
    for (const auto& [hypothesis, reference] : result.mapping)
        std::cout << "mapping " << hypothesis << " -> " << reference << "\n";
}

void runDerMask(commandline::CommandArguments& arguments) {
    const auto framesText = arguments.value("--frames");
    if (!framesText) throw commandline::UsageError("der-mask needs --frames N");
    // The upper bound of 4e9 is beyond a 32-bit signed integer, so the count goes on as 64 bits; a
    // double holds whole numbers of this size exactly.
    const double count = commandline::numberOption(*framesText, "--frames", 0, 4e9);
    // The number is parsed as a double, so a value such as 100.5 would get through and be cut to
    // 100 by the cast below.
    if (count != std::floor(count)) throw commandline::UsageError("--frames takes a whole number, not " + *framesText);
    const auto frames = static_cast<std::int64_t>(count);
    const double step = anyNumber(arguments, "--step", 0.01);
    const double collar = anyNumber(arguments, "--collar", 0);
    const std::filesystem::path referenceFile = arguments.positional("REFERENCE");
    arguments.finish();
    const auto scored = velomir::DiarizationDER::collarMask(readTurns(referenceFile), frames, step, collar);
    std::size_t scoredFrames = 0;
    // The index moves in two places: the inner loop runs to the last frame of an unscored run and
    // the outer step then leaves it. The mask 1 0 0 1 prints "not scored 1 to 2" and ends with
    // "scored 2 of 4 frames".
    for (std::size_t t = 0; t < scored.size(); ++t) {
        if (scored[t]) {
            ++scoredFrames;
            continue;
        }
        const std::size_t first = t;
        while (t + 1 < scored.size() && !scored[t + 1]) ++t;
        std::cout << "not scored " << first << " to " << t << "\n";
    }
    // An empty mask skips the loop and prints "scored 0 of 0 frames" alone.
    std::cout << "scored " << scoredFrames << " of " << scored.size() << " frames\n";
}

}  // namespace

CommandGroup derGroup() {
    return {"der",
            "scores speaker turns against reference turns: the diarization error rate (DiarizationDER)",
            {{"der REFERENCE HYPOTHESIS [--step SECONDS] [--collar SECONDS]",
              "prints der, confusion, false alarm, miss and total reference speech (seconds) and a line\n"
              "      \"mapping HYP -> REF\" per matched speaker; frames of 0.01 s and no collar unless given"}},
            runDer};
}

// Takes the same step and collar options as der, with --frames in place of a second turn file.
CommandGroup derMaskGroup() {
    return {"der-mask",
            "lists the frames the error rate's collar leaves unscored (DiarizationDER.collarMask)",
            {{"der-mask REFERENCE --frames N [--step SECONDS] [--collar SECONDS]",
              "prints \"not scored FIRST to LAST\" per run of unscored frames, then \"scored K of N frames\""}},
            runDerMask};
}

}  // namespace velomirdev
