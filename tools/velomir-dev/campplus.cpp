// campplus: CAM++ speaker embeddings of audio files, and the cosine similarity of each pair.
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/Diarization/Streaming/CampPlusEmbedder.hpp"
#include "tools/velomir-dev/CommandGroup.hpp"

#include <cmath>
#include <iostream>
#include <optional>

namespace velomirdev {
namespace {

using foundation::fixedDecimal;
using velomir::CampPlusEmbedder;
using velomir::CampPlusModels;

// Everything that can be wrong with the command line or the paths is settled before the models are
// downloaded or loaded.
void runCampPlus(commandline::CommandArguments& arguments) {
    const bool force = arguments.flag("--force");
    const auto models = arguments.value("--models");
    std::vector<std::filesystem::path> files{arguments.positional("FILE")};
    while (const auto file = arguments.optionalPositional()) files.emplace_back(*file);
    arguments.finish();
    // With a folder given, download() is never called, so --force would have no effect; the pair
    // is refused instead.
    if (force && models) throw commandline::UsageError("--force downloads the models; --models reads them from DIR");
    // Called for its exceptions alone. A mistyped third name stops the command before the first
    // file is embedded.
    for (const auto& file : files) inputFile(file);

    // Without --models, download() supplies what load() reads, and force is passed on to it.
    CampPlusEmbedder embedder(models ? CampPlusModels::load(*models) : CampPlusModels::load(CampPlusModels::download(force)));
    std::vector<std::vector<float>> embeddings;
    for (const auto& file : files) {
        embeddings.push_back(embedder.embedding(file));
        double squares = 0;
        // The squares are summed as doubles to keep rounding small; an embedding of (3, 4) would
        // sum to 25 and print the norm 5.0000.
        for (const float value : embeddings.back()) squares += double(value) * value;
        std::cout << "embedding " << file.string() << " length " << embeddings.back().size() << " norm "
                  << fixedDecimal(std::sqrt(squares), 4) << "\n";
    }
    // Starting j after i gives each pair once and no file with itself: files a, b, c give a-b, a-c
    // and b-c, and a single file gives no line. Embeddings were added in file order, so one index
    // serves both vectors.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j)
            std::cout << "cosine " << files[i].string() << " " << files[j].string() << " "
                      << fixedDecimal(CampPlusEmbedder::cosineSimilarity(embeddings[i], embeddings[j]), 4) << "\n";
}

}  // namespace

CommandGroup campPlusGroup() {
    return {"campplus",
            "embeds speakers with the CAM++ model pair (CampPlusEmbedder)",
            {{"campplus FILE... [--force | --models DIR]",
              "prints \"embedding FILE length N norm NORM\" per audio file, then \"cosine FILE FILE SIMILARITY\"\n"
              "      per pair; the models come from the hub's CAM++ repository (once; --force fetches them\n"
              "      again) or, with --models, from the folder DIR"}},
            runCampPlus};
}

}  // namespace velomirdev
