#pragma once
// Makes the transducer recognizer's v3 set from a checkpoint on disk: the four bundles
// (ParakeetPrograms.hpp) and parakeet_vocab.json, written into a staging folder beside the set's
// (foundation::StagedFolder) and moved into its place in one step once all are whole, so a set
// folder never holds half of a set; what an interrupted making left is removed by the next.
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace velomir {

class ParakeetCheckpoint;

// Writes Preprocessor.mlmodelc, the precision's encoder, decoder and joint (Encoder.mlmodelc,
// Decoder.mlmodelc, JointDecisionv3.mlmodelc, or the fp16 set's EncoderFp16.mlmodelc,
// DecoderFp16.mlmodelc, JointDecisionv3Fp16.mlmodelc) and parakeet_vocab.json of the checkpoint
// in `checkpointFolder` as the set in `setFolder`; what the folder held besides those names (the
// other precision's) stays in the new set. `progress` gets the share done, 0 to 1. Throws what
// ParakeetCheckpoint throws, std::invalid_argument for a precision other than int8 and fp16, the
// file system's errors, and foundation::CancellationError as soon as the calling thread's current
// token is cancelled (between two programs or two tensors); the set folder is then as it was.
void makeParakeetSet(const std::filesystem::path& checkpointFolder, const std::filesystem::path& setFolder,
                     ParakeetEncoderPrecision precision, const std::function<void(double)>& progress = {});
// The same of a checkpoint opened already (its opening's checks done), so that its files are
// read once.
void makeParakeetSet(const ParakeetCheckpoint& checkpoint, const std::filesystem::path& setFolder,
                     ParakeetEncoderPrecision precision, const std::function<void(double)>& progress = {});

}  // namespace velomir
