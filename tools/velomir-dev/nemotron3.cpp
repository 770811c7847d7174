// nemotron3: an audio file through the Nemotron 3 diarizer, offline (optionally under a speech
// mask) or streamed in pieces; nemotron3-segments: the segments of given probabilities.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Diarizer.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <charconv>
#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;
using velomir::Nemotron3Diarizer;

// Runs the Nemotron 3 diarizer over an audio file, or builds probabilities by hand, and ends both
// commands in the same segment printer. Probabilities travel as one flat array, frame after frame
// with one value per speaker slot, beside a separate frame count that must match it. The audio
// command fills that array either from one offline call or by appending the chunks of a stream.
// The other command needs no model: it paints runs of values into a zeroed array, which makes the
// segment rules testable on known input.
void printSegments(std::span<const float> probabilities, int frameCount, int numSpeakers, float threshold,
                   float minDuration) {
    const auto segments = Nemotron3Diarizer::segments(probabilities, frameCount, numSpeakers, threshold, 0.01f, minDuration);
    for (const auto& segment : segments)
        std::cout << "segment " << segment.speakerIndex << " " << fixedDecimal(segment.startSeconds, 2) << "-"
                  << fixedDecimal(segment.endSeconds, 2) << " s\n";
    if (segments.empty()) std::cout << "no segments\n";
}

// Prints one line per frame from the flat array, which must hold at least frameCount times
// numSpeakers values. The value of slot s in frame t sits at t * numSpeakers + s, so with 8 slots,
// frame 2 and slot 3 are read from index 19.
void printFrames(std::span<const float> probabilities, int frameCount, int numSpeakers) {
    for (int t = 0; t < frameCount; ++t) {
        std::cout << "frame " << t;
        for (int s = 0; s < numSpeakers; ++s)
            std::cout << " " << fixedDecimal(probabilities[std::size_t(t) * std::size_t(numSpeakers) + std::size_t(s)], 3);
        std::cout << "\n";
    }
}

// Falls back to the variant "low" when the option is absent, and turns an unknown name into a
// usage error.
velomir::Nemotron3Config variantOption(const std::optional<std::string>& name) {
    const auto config = velomir::Nemotron3Config::fromVariant(name.value_or("low"));
    if (!config) throw commandline::UsageError("unknown Nemotron 3 variant '" + *name + "'");
    return *config;
}

// Builds a uniform speech mask with one entry per mel frame; the two words are the only masks this
// command can express.
std::vector<bool> maskOption(const std::string& text, std::size_t frames) {
    if (text == "all-false") return std::vector<bool>(frames, false);
    if (text == "all-true") return std::vector<bool>(frames, true);
    throw commandline::UsageError("--mask takes all-false or all-true, not '" + text + "'");
}

void runNemotron3(commandline::CommandArguments& arguments) {
    const auto variant = arguments.value("--variant");
    const auto from = arguments.value("--from");
    const auto mask = arguments.value("--mask");
    const auto stream = arguments.value("--stream");
    const auto threshold = arguments.value("--threshold");
    const auto minimum = arguments.value("--min-duration");
    const bool frames = arguments.flag("--frames");
    const auto file = inputFile(arguments.positional("FILE"));
    arguments.finish();
    // The mask is handed over only in the offline call below, so the combination is refused before
    // any audio or model is loaded.
    if (mask && stream) throw commandline::UsageError("--mask applies to offline runs, not --stream");
    const auto config = variantOption(variant);
    // The lower bound of 1 matters: the streaming loop advances by this amount and would never end
    // with 0. The upper bound, 16777216 samples, is about 1049 seconds at 16 kHz. Zero here only
    // marks an offline run, where the value is not read.
    const std::size_t piece = stream ? std::size_t(commandline::numberOption(*stream, "--stream", 1, 1 << 24)) : 0;
    const float activeAbove = threshold ? float(commandline::numberOption(*threshold, "--threshold", 0, 1)) : 0.5f;
    const float minDuration = minimum ? float(commandline::numberOption(*minimum, "--min-duration", 0, 3600)) : 0.05f;

    const auto samples = velomir::AudioConverter(16000).resampleAudioFile(file);
    // A folder given is read as it stands; otherwise the factory's engine over the config.
    velomir::SpeakerDiarizerConfig engines;
    // Used only when --from is absent; with --from, the same config goes straight to the diarizer
    // and its model loader.
    engines.nemotron3 = config;
    const auto engine = from ? std::make_unique<Nemotron3Diarizer>(config, velomir::Nemotron3Models::load(*from, config))
                             : velomir::makeNemotron3Engine(engines);
    auto& diarizer = *engine;
    const int S = config.numSpeakers;
    std::vector<float> probabilities;
    int frameCount = 0;
    if (stream) {
        // Appends one call's chunks to the outer array and frame total, both captured by
        // reference, so that they grow together. It also prints a line for a call that returned no
        // chunks, which shows when the diarizer was still waiting for more audio.
        const auto take = [&](const std::vector<velomir::Nemotron3ChunkResult>& results, const std::string& call) {
            int added = 0;
            for (const auto& result : results) {
                probabilities.insert(probabilities.end(), result.probabilities.begin(), result.probabilities.end());
                added += result.frameCount;
            }
            frameCount += added;
            std::cout << call << ": " << results.size() << " chunks, " << added << " frames\n";
        };
        // Feeds the samples in order and drains the results after each piece. The last piece is
        // cut to what remains: 40000 samples with a piece of 16000 give 16000, 16000 and 8000. An
        // empty file skips the loop and goes straight to finish.
        for (std::size_t at = 0; at < samples.size(); at += piece) {
            diarizer.addAudio(std::span<const float>(samples).subspan(at, std::min(piece, samples.size() - at)));
            take(diarizer.process(), "process");
        }
        take(diarizer.finish(), "finish");
        // The second call shows what finishing an already finished stream returns. Its chunks go
        // through the same lambda, so anything it yielded would also count in the totals below.
        take(diarizer.finish(), "finish again");
        // This is the diarizer's own count, printed so that it can be compared with the total
        // summed from the chunks.
        std::cout << "streamed frames " << diarizer.streamedFrameCount() << "\n";
    } else {
        // Counts mel frames for windows of 400 samples every 160, with 256 samples of padding at
        // each end. For 16000 samples this is (16000 + 512 - 400) / 160 + 1 = 101, the division
        // rounding down. The padding is added before 400 is subtracted, so the unsigned value
        // cannot wrap, and an empty file is set to 0 separately.
        const std::size_t melFrames = samples.empty() ? 0 : (samples.size() + 2 * 256 - 400) / 160 + 1;
        // The mask is built to melFrames entries, so its length depends on the formula above.
        const auto result = diarizer.process(samples, mask ? std::optional(maskOption(*mask, melFrames)) : std::nullopt);
        probabilities = result.probabilities;
        frameCount = result.frameCount;
        // A second loader walks over zero features of the same length merely to list where each
        // chunk's core starts. The feature values play no part in what is printed, and the
        // diarization result is already complete at this point.
        std::vector<float> none(melFrames * std::size_t(config.melFeatures));
        velomir::Nemotron3FeatureLoader loader(config, none, int(melFrames), int(melFrames));
        std::cout << "chunk cores";
        while (const auto chunk = loader.next()) std::cout << " " << chunk->coreStart;
        // Read after process, since it describes the latest run; the reference points into the
        // diarizer, which engine keeps alive.
        const auto& profile = diarizer.lastProfile();
        std::cout << "\nchunkCount " << profile.chunkCount << " skippedChunks " << profile.skippedChunks << "\n"
                  << "profile mel " << fixedDecimal(profile.melSeconds, 4) << " s, inference "
                  << fixedDecimal(profile.inferenceSeconds, 4) << " s, state update "
                  << fixedDecimal(profile.stateUpdateSeconds, 4) << " s, total " << fixedDecimal(profile.totalSeconds, 4)
                  << " s\n";
    }
    std::cout << "frames " << frameCount << "\n";
    // An empty array also counts as all zero, so a run that produced no frames prints "yes" next
    // to "frames 0".
    bool allZero = std::all_of(probabilities.begin(), probabilities.end(), [](float p) { return p == 0.0f; });
    std::cout << "all zero " << (allZero ? "yes" : "no") << "\n";
    if (frames) printFrames(probabilities, frameCount, S);
    printSegments(probabilities, frameCount, S, activeAbove, minDuration);
}

// "SLOT:FIRST-LAST" or "SLOT:FIRST-LAST=VALUE" (frames FIRST to LAST inclusive at VALUE, 1 by default).
void runNemotron3Segments(commandline::CommandArguments& arguments) {
    const auto threshold = arguments.value("--threshold");
    const auto minimum = arguments.value("--min-duration");
    const auto countText = arguments.positional("FRAMES");
    std::vector<std::string> runs;
    while (auto run = arguments.optionalPositional()) runs.push_back(*run);
    arguments.finish();
    // The slot count is fixed here because no variant is chosen; the error text and the help name
    // the same 8.
    constexpr int S = 8;
    const int frameCount = int(commandline::numberOption(countText, "FRAMES", 0, 1 << 20));
    // With the cap of 1048576 frames this is at most 8388608 floats. Zero frames give an empty
    // array, and then any run fails the range check below.
    std::vector<float> probabilities(std::size_t(frameCount) * S, 0.0f);
    for (const auto& run : runs) {
        int slot = 0, first = 0, last = 0;
        double value = 1;
        const char* at = run.data();
        const char* end = run.data() + run.size();
        // Reads one number at the cursor and, when a separator is named, demands it and steps past
        // it. A zero separator means that nothing is required after the number. Text that is no
        // number, or one too large for its type, is a usage error, and the end is tested before
        // the separator is read. In "2:10-19=0.8" the calls yield slot 2, first 10, last 19 and
        // value 0.8.
        const auto number = [&](auto& out, char after) {
            const auto parsed = std::from_chars(at, end, out);
            if (parsed.ec != std::errc() || (after && (parsed.ptr == end || *parsed.ptr != after)))
                throw commandline::UsageError("a run is SLOT:FIRST-LAST[=VALUE], not '" + run + "'");
            at = parsed.ptr + (after ? 1 : 0);
        };
        number(slot, ':');
        number(first, '-');
        // Settled before the last frame is parsed, because it decides whether "=" must follow that
        // number.
        const bool valued = run.find('=') != std::string::npos;
        number(last, valued ? '=' : '\0');
        if (valued) number(value, '\0');
        // The cursor must have reached the end, which rejects trailing text such as the "x" in
        // "1:0-5x". The remaining tests keep the write below inside the array: with 100 frames,
        // the highest last frame is 99.
        if (at != end || slot < 0 || slot >= S || first < 0 || last < first || last >= frameCount)
            throw commandline::UsageError("run '" + run + "' lies outside " + std::to_string(frameCount) + " frames of 8 slots");
        // Both ends are included, so 10-19 sets ten frames. Runs are applied in the order given,
        // and where two overlap in one slot the later one wins.
        for (int t = first; t <= last; ++t) probabilities[std::size_t(t) * S + std::size_t(slot)] = float(value);
    }
    printSegments(probabilities, frameCount, S, threshold ? float(commandline::numberOption(*threshold, "--threshold", 0, 1)) : 0.5f,
                  minimum ? float(commandline::numberOption(*minimum, "--min-duration", 0, 3600)) : 0.05f);
}

}  // namespace

// Ties the command name and its help to runNemotron3; the defaults quoted in the text (low, 0.5,
// 0.05) repeat those in the code and must change with them.
CommandGroup nemotron3Group() {
    return {"nemotron3",
            "diarizes an audio file with the Nemotron 3 diarizer (Nemotron3Diarizer)",
            {{"nemotron3 FILE [--variant NAME] [--from DIR] [--mask all-false|all-true] [--stream SAMPLES]\n"
              "      [--threshold P] [--min-duration S] [--frames]",
              "runs FILE through the variant (low) from the hub, or from DIR holding the model and its\n"
              "      weight files; offline, it prints the chunk cores (mel frames), the chunk counts and the\n"
              "      timing profile; with --stream, each process() and finish() call's chunks and frames.\n"
              "      Then \"frames N\", \"all zero yes|no\", with --frames each frame's 8 probabilities, and\n"
              "      \"segment SLOT S-E s\" above P (0.5) lasting S (0.05 s) or more"}},
            runNemotron3};
}

// The syntax shown here is parsed by hand in runNemotron3Segments, so a change to either has to be
// made in both.
CommandGroup nemotron3SegmentsGroup() {
    return {"nemotron3-segments",
            "prints the Nemotron 3 diarizer's segments of given probabilities (Nemotron3Diarizer::segments)",
            {{"nemotron3-segments FRAMES [SLOT:FIRST-LAST[=VALUE]]... [--threshold P] [--min-duration S]",
              "FRAMES 10 ms frames of 8 slots, zero but the runs (VALUE 1 unless given), as segments\n"
              "      above P (0.5) lasting S (0.05 s) or more"}},
            runNemotron3Segments};
}

}  // namespace velomirdev
