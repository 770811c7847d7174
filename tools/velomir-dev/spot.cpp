// spot: a custom vocabulary's terms found in a recording by the CTC keyword spotter.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Vocabulary/CtcKeywordSpotter.hpp"
#include "Velomir/Audio/AudioConverter.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <iostream>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;

void runSpot(commandline::CommandArguments& arguments) {
    const auto vocabularyFile = arguments.value("--vocabulary");
    const auto variantName = arguments.value("--ctc").value_or("ctc110m");
    const auto minScore = arguments.value("--min-score");
    const std::filesystem::path file = arguments.positional("FILE");
    arguments.finish();
    if (!vocabularyFile) throw commandline::UsageError("spot needs --vocabulary FILE");
    const auto variant = velomir::ctcModelVariantFromRawValue(variantName);
    if (!variant) throw commandline::UsageError("unknown CTC model '" + variantName + "'");
    std::optional<float> minimum;
    if (minScore) minimum = float(commandline::numberOption(*minScore, "--min-score", -1000, 1000));
    inputFile(file);
    inputFile(*vocabularyFile);

    auto [vocabulary, models] = velomir::CustomVocabularyContext::loadWithCtcTokens(*vocabularyFile, *variant);
    const int blankId = int(models.vocabulary.size());
    velomir::CtcKeywordSpotter spotter(std::move(models), blankId);
    // The spotter's diagnostics follow the driver's --debug.
    spotter.debugMode = velomir::AppLogger::minimumLevel() == velomir::AppLogger::Level::debug;
    const auto samples = velomir::AudioConverter().resampleAudioFile(file);
    const auto result = spotter.spotKeywords(samples, vocabulary, minimum);
    std::cout << "frames " << result.totalFrames << " frameDuration " << fixedDecimal(result.frameDuration, 6) << "\n";
    for (const auto& detection : result.detections)
        std::cout << "detection " << quotedPiece(detection.term.text) << " " << fixedDecimal(detection.score, 4) << " "
                  << detection.startFrame << " " << detection.endFrame << " " << fixedDecimal(detection.startTime, 4)
                  << " " << fixedDecimal(detection.endTime, 4) << "\n";
}

}  // namespace

CommandGroup spotGroup() {
    return {"spot",
            "finds a custom vocabulary's terms in a recording with the CTC keyword spotter (CtcKeywordSpotter)",
            {{"spot FILE --vocabulary FILE [--ctc VARIANT] [--min-score S]",
              "prints \"frames N frameDuration D\", then \"detection \"TERM\" SCORE START END STARTTIME ENDTIME\" per\n"
              "      occurrence (frames, seconds); VARIANT is ctc110m unless given; --debug shows the spotter's diagnostics"}},
            runSpot};
}

}  // namespace velomirdev
