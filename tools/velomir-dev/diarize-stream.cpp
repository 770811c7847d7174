// diarize-stream: the streaming speaker diarizer over a file, chunk by chunk, with the speaker
// database kept across chunks (and across two runs with --twice), through the diarizers' one face.
#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Diarization/Streaming/SpeakerJSON.hpp"
#include "Velomir/Diarization/Streaming/StreamingSpeakerDiarizer.hpp"
#include "Velomir/Engines/SpeakerDiarizers.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"
#include "tools/velomir-dev/ConsoleLog.hpp"

#include <iostream>
#include <string>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

// Runs the streaming diarizer over a whole file, optionally seeded with known speakers, and prints
// its progress, segments and any diagnostic data the result carries. The configuration is
// completed first and copied into the engine's, then the engine is made, known speakers go in, and
// the samples are diarized. One manager and one diarizer serve the first run and the optional
// second one, so the speaker state lasts across both.
void printResult(const velomir::DiarizationResult& result) {
    for (const auto& segment : result.segments)
        std::cout << "speaker " << segment.speakerId << " " << fixedDecimal(segment.startTimeSeconds, 6) << " "
                  << fixedDecimal(segment.endTimeSeconds, 6) << " " << fixedDecimal(segment.qualityScore, 3) << "\n";
    // Segments may be missing while the optional parts below are still present, so printing goes
    // on after this line.
    if (result.segments.empty()) std::cout << "no speakers\n";
    // The database and the timings are both optional; each is skipped when the result holds none.
    if (result.speakerDatabase)
        for (const auto& [id, embedding] : *result.speakerDatabase)
            std::cout << "database " << id << " " << embedding.size() << " values\n";
    if (const auto& t = result.timings)
        std::cout << "timings compilation " << fixedDecimal(t->modelCompilationSeconds, 6) << " audio "
                  << fixedDecimal(t->audioLoadingSeconds, 6) << " segmentation " << fixedDecimal(t->segmentationSeconds, 6)
                  << " embedding " << fixedDecimal(t->embeddingExtractionSeconds, 6) << " clustering "
                  << fixedDecimal(t->speakerClusteringSeconds, 6) << " post " << fixedDecimal(t->postProcessingSeconds, 6)
                  << " inference " << fixedDecimal(t->totalInferenceSeconds, 6) << " total "
                  << fixedDecimal(t->totalProcessingSeconds, 6) << "\n";
}

// Takes the options, prepares the engine and runs the file once or twice with the same samples.
void runDiarizeStream(commandline::CommandArguments& arguments) {
    const auto start = arguments.value("--start");
    const auto chunk = arguments.value("--chunk");
    const auto overlap = arguments.value("--overlap");
    const auto known = arguments.value("--known");
    const bool twice = arguments.flag("--twice");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    inputFile(file);

    // Chunk and overlap keep the configuration's own defaults unless given, so no default is
    // repeated here.
    velomir::DiarizerConfig config;
    if (chunk) config.chunkDuration = static_cast<float>(commandline::numberOption(*chunk, "--chunk", 0, 3600));
    if (overlap) config.chunkOverlap = static_cast<float>(commandline::numberOption(*overlap, "--overlap", 0, 3600));
    const double startTime = start ? commandline::numberOption(*start, "--start", 0, 1e9) : 0.0;
    // Follows the tool's debug switch, which is how the database and timings come to be in the
    // result, as the help text says.
    config.debugMode = packageDebugLinesShown();
    // Read before the engine is made, so a malformed speaker file fails without waiting for the
    // models.
    const auto speakers = known ? decodedInputFile(*known, velomir::speakersFromJSON) : std::vector<velomir::Speaker>{};

    // The engine's own type: known speakers and its models' compute units beside the face.
    velomir::SpeakerDiarizerConfig engines;
    // This is a copy: a change to config after this line would not reach the engine.
    engines.streaming = config;
    const auto engine = velomir::makeStreamingDiarizerEngine(engines);
    auto& manager = *engine;
    // The models are dereferenced at once, so this relies on the factory returning a manager whose
    // models are already loaded.
    const auto& models = *manager.models();
    std::cout << "models segmentation " << coreml::computeUnitsName(models.segmentationModel->configuration().computeUnits)
              << " embedding " << coreml::computeUnitsName(models.embeddingModel->configuration().computeUnits) << "\n";
    // Has to come before the first diarize call for the known speakers to be matched in it.
    // Without --known the list is empty.
    manager.initializeKnownSpeakers(speakers);
    const auto samples = velomir::AudioConverter().resampleAudioFile(file);
    const auto progress = [](double fraction) { std::cout << "progress " << fixedDecimal(fraction, 3) << "\n"; };
    // Built once, outside both runs. The start time is in seconds: with --start 60 the segment
    // times count from 60.
    velomir::StreamingSpeakerDiarizer diarizer(manager, startTime);
    printResult(diarizer.diarize(samples, progress));
    // Nothing is reset between the runs, so the second one meets the speakers the first one left
    // behind.
    if (twice) {
        std::cout << "again\n";
        printResult(diarizer.diarize(samples, progress));
    }
}

}  // namespace

CommandGroup diarizeStreamGroup() {
    return {"diarize-stream",
            "tells the speakers of a file apart chunk by chunk with the streaming diarizer (DiarizerManager)",
            {{"diarize-stream FILE [--chunk SECONDS] [--overlap SECONDS] [--start SECONDS] [--known SPEAKERS] [--twice]",
              "prints the compute units the model pair loaded for, \"progress FRACTION\" after each chunk and at\n"
              "      the end, then \"speaker ID START END QUALITY\" per segment (seconds from --start); --known\n"
              "      loads a JSON list of known speakers first, --twice diarizes the file again with the same\n"
              "      speakers; with velomir-dev --debug the result also lists the speaker database and timings"}},
            runDiarizeStream};
}

}  // namespace velomirdev
