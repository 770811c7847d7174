#pragma once
// The transducer recognizer's v3 set made from its maker's checkpoint on the model hub, for a
// machine that has no ready set: NVIDIA's nvidia/parakeet-tdt-0.6b-v3 (config.json,
// model.safetensors, tokenizer.json, CC-BY-4.0) fetched through the hub's protocol into a folder
// beside the set's (resumed across runs, sizes and digests checked), its sizes checked against
// what the recognizer runs, then the set made (ParakeetSetMaking.hpp) and the checkpoint's
// 2.5 GB removed. One making at a time per models folder: a second process waits, then finds
// the set made. Blocks.
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ParakeetEncoderPrecision.hpp"

#include <filesystem>
#include <string>

namespace velomir {

struct ParakeetCheckpointSizes;

struct ParakeetCheckpointSource {
    std::string repoId = "nvidia/parakeet-tdt-0.6b-v3";
    std::string revision = "main";
    // Whether the checkpoint must have the sizes the v3 recognizer runs (a 1024-wide encoder, a
    // two-layer decoder of 640, 8192 tokens and the five durations); off only for the small
    // checkpoints tests draw.
    bool recognizerSizes = true;
};

namespace ParakeetCheckpointSet {

// What a making is asked: the precision of the set and where its checkpoint comes from.
struct Options {
    ParakeetEncoderPrecision precision = ParakeetEncoderPrecision::int8;
    DownloadProgressHandler progress = {};
    ParakeetCheckpointSource source = {};
    DownloadConfig config = DownloadConfig::defaults();
};

// Whether the v3 set of `precision` is made from the checkpoint rather than fetched: the hub the
// requests go to is the public hub or a mirror held in its place (ModelRegistry::asksPublicHub),
// which hold the maker's checkpoint and none of the package's own sets, and the precision is
// int8 or fp16.
bool madeHere(ParakeetEncoderPrecision precision);

// The folder the checkpoint's files are fetched into, beside the set folder `setFolder`.
std::filesystem::path checkpointFolder(const std::filesystem::path& setFolder);

// The set folder, its set of `options.precision` (int8 or fp16) made first unless its files are
// there. Progress fills 0 to 0.5, as a repository's download does before its models load: the
// download's bytes to 0.45, then the making (phase compiling, the encoder's file name). Throws
// the hub's errors (DownloadError, the transport's), and ParakeetCheckpointError for a
// checkpoint the set cannot be made of, naming the repository ("nvidia/parakeet-tdt-0.6b-v3:
// model.safetensors: tensor ... is [15, 16], not ..."); after one the downloaded files are
// removed, so the next attempt fetches them anew, while a failed transfer leaves what arrived
// for the next attempt to resume.
std::filesystem::path ensure(const std::filesystem::path& setFolder, const Options& options);

}  // namespace ParakeetCheckpointSet

// ParakeetCheckpointError naming what does not fit when `sizes` are not the v3 recognizer's.
void requireV3RecognizerSizes(const ParakeetCheckpointSizes& sizes);

}  // namespace velomir
