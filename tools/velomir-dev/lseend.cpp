// lseend: an audio file through the LS-EEND diarizer as a whole recording, after optional
// enrollments of known speakers.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/EndToEnd/LSEEND/LSEENDDiarizer.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using velomir::ModelNames::LSEEND::StepSize;
using velomir::ModelNames::LSEEND::Variant;

// Enrolls optional voice clips, then diarizes a whole recording with the LS-EEND engine and prints
// the finalized segments of each speaker. Option words are translated into the engine's variant
// and step first, and the enrollment clips are resolved before the engine is made. Enrollment and
// the recording go to the same diarizer, in that order, so the names given to slots are there when
// the timeline is printed.
Variant variantOption(const std::string& token) {
    const std::pair<const char*, Variant> variants[] = {
        {"ami", Variant::ami}, {"ch", Variant::callhome}, {"dih2", Variant::dihard2}, {"dih3", Variant::dihard3}};
    for (const auto& [name, variant] : variants)
        if (token == name) return variant;
    throw commandline::UsageError("--variant takes ami, ch, dih2 or dih3, not '" + token + "'");
}

// Compares the word with the description of each known step size, so the accepted words follow
// allStepSizes. The error text spells out the range by hand and has to be kept in line with it.
StepSize stepOption(const std::string& token) {
    for (const auto step : velomir::ModelNames::LSEEND::allStepSizes)
        if (token == velomir::ModelNames::LSEEND::description(step)) return step;
    throw commandline::UsageError("--step takes 100ms ... 500ms, not '" + token + "'");
}

void runLSEEND(commandline::CommandArguments& arguments) {
    const auto variant = arguments.value("--variant");
    const auto step = arguments.value("--step");
    const bool overwrite = arguments.flag("--overwrite");
    const auto enrollments = arguments.values("--enroll");
    const auto file = inputFile(arguments.positional("FILE"));
    arguments.finish();
    std::vector<std::pair<std::string, std::filesystem::path>> clips;
    for (const auto& enrollment : enrollments) {
        const auto colon = enrollment.find(':');
        // The first colon splits name from file: "Ann:clips/a:b.wav" gives the name Ann and the
        // file clips/a:b.wav. A name therefore cannot hold a colon, and an empty one, with the
        // colon at position 0, is refused.
        if (colon == std::string::npos || colon == 0) throw commandline::UsageError("--enroll takes NAME:FILE, not '" + enrollment + "'");
        clips.push_back({enrollment.substr(0, colon), inputFile(enrollment.substr(colon + 1))});
    }
    // Without --variant or --step the configuration's own defaults stand.
    velomir::SpeakerDiarizerConfig config;
    if (variant) config.lseendVariant = variantOption(*variant);
    if (step) config.lseendStep = stepOption(*step);
    // The engine's own type: enrolled speakers and its timeline are read beside the face.
    const auto engine = velomir::makeLseendEngine(config);
    auto& diarizer = *engine;
    // The files are read at 16 kHz and handed over with that rate, so the model's own rate is
    // reached through the diarizer's resampler.
    const double fileRate = 16000;
    const velomir::AudioConverter converter(fileRate);
    // Clips are enrolled in command-line order. One that yields no speaker is reported and the
    // loop goes on, so a failed enrollment does not stop the diarization.
    for (const auto& [name, clip] : clips) {
        const auto speaker = diarizer.enrollSpeaker(converter.resampleAudioFile(clip), fileRate, name, overwrite);
        if (speaker) std::cout << "enrolled " << name << " slot " << speaker->index() << "\n";
        else std::cout << "not enrolled " << name << "\n";
    }
    // Comes after the enrollments and takes the recording in one call.
    const auto timeline = diarizer.processComplete(
        converter.resampleAudioFile(file), fileRate, std::nullopt, true,
        [](std::int64_t done, std::int64_t total, std::int64_t chunks) {
            std::cout << "progress " << done << " " << total << " " << chunks << "\n";
        });
    std::cout << "frames " << diarizer.numFramesProcessed() << "\n";
    // Counts segments over all the speakers, so "no segments" is also printed when the timeline
    // has speakers but none with a finalized segment.
    std::size_t printed = 0;
    for (const auto& [index, speaker] : timeline->speakers()) {
        // A slot may have no name; its segments then show the index alone.
        const auto name = speaker->name();
        for (const auto& segment : speaker->finalizedSegments()) {
            std::cout << "segment " << index << (name ? " " + *name : std::string()) << " "
                      << foundation::fixedDecimal(segment.startTime(), 2) << "-"
                      << foundation::fixedDecimal(segment.endTime(), 2) << " s\n";
            ++printed;
        }
    }
    if (printed == 0) std::cout << "no segments\n";
}

}  // namespace

CommandGroup lseendGroup() {
    return {"lseend",
            "diarizes an audio file with the LS-EEND diarizer (LSEENDDiarizer)",
            {{"lseend FILE [--variant ami|ch|dih2|dih3] [--step 100ms..500ms] [--enroll NAME:CLIP]... [--overwrite]",
              "diarizes FILE as one recording with the hub's model of that variant and step (dih3,\n"
              "      100ms), printing \"progress DONE TOTAL CHUNKS\" per chunk, then \"segment SLOT [NAME]\n"
              "      S-E s\" per finalized segment (\"no segments\" for none). Each --enroll names the slot a\n"
              "      clip's voice lands in first (--overwrite renames a named slot)"}},
            runLSEEND};
}

}  // namespace velomirdev
