#pragma once
// Makes the transducer recognizer's v3 set from a checkpoint on disk: the four bundles
// (ParakeetPrograms.hpp) and parakeet_vocab.json, written into a folder beside the set's and moved
// into it only once all are whole, so a set folder never holds half of a set; an interrupted
// making leaves its folder behind, which the next one empties first.
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace velomir {

// The folder a making of `setFolder` writes into before the move: ".<name>.making" beside it.
std::filesystem::path parakeetMakingFolder(const std::filesystem::path& setFolder);

// Writes Preprocessor.mlmodelc, the precision's encoder (Encoder.mlmodelc or
// EncoderFp16.mlmodelc), Decoder.mlmodelc, JointDecisionv3.mlmodelc and parakeet_vocab.json of the
// checkpoint in `checkpointFolder` into `setFolder`, replacing those names there and keeping the
// rest (the other precision's encoder). `progress` gets the share done, 0 to 1. Throws what
// ParakeetCheckpoint throws, std::invalid_argument for a precision other than int8 and fp16, and
// the file system's errors; the set folder is then as it was.
void makeParakeetSet(const std::filesystem::path& checkpointFolder, const std::filesystem::path& setFolder,
                     ParakeetEncoderPrecision precision, const std::function<void(double)>& progress = {});

}  // namespace velomir
