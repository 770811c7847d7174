#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/StagedFolder.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetPrograms.hpp"
#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/ModelHub/RecognitionModelNames.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace velomir {
namespace fs = std::filesystem;
namespace {

namespace Names = ModelNames::ASR;

// {"<id>": "<piece>"} of every id below the blank, in id order.
std::string vocabularyText(const std::vector<std::string>& pieces) {
    nlohmann::ordered_json vocabulary = nlohmann::ordered_json::object();
    for (std::size_t id = 0; id < pieces.size(); ++id) vocabulary[std::to_string(id)] = pieces[id];
    return vocabulary.dump();
}

// What the set folder holds that the making did not write (the other precision's programs), linked
// into the staging folder so the new set keeps it.
void keepTheRest(const fs::path& setFolder, const fs::path& staging) {
    std::error_code error;
    if (!fs::is_directory(setFolder, error)) return;
    for (const auto& entry : fs::directory_iterator(setFolder)) {
        const fs::path target = staging / entry.path().filename();
        if (fs::exists(target, error)) continue;
        fs::copy(entry.path(), target, fs::copy_options::recursive | fs::copy_options::create_hard_links, error);
        ModelHub::throwIfFileError(error, "Cannot keep", entry.path());
    }
}

void requireCheckpointPrecision(ParakeetEncoderPrecision precision) {
    if (precision != ParakeetEncoderPrecision::int8 && precision != ParakeetEncoderPrecision::fp16)
        throw std::invalid_argument("a set made from a checkpoint has an int8 or fp16 encoder, not " +
                                    std::string(rawValue(precision)));
}

void makeCheckedParakeetSet(const ParakeetCheckpoint& checkpoint, const fs::path& setFolder,
                            ParakeetEncoderPrecision precision, const std::function<void(double)>& progress) {
    foundation::StagedFolder staged(setFolder);
    const fs::path& making = staged.path();
    // The encoder is nearly all the work: its tensors measure the progress.
    const double tensors = double(ParakeetPrograms::encoderTensorCount(checkpoint.sizes()));
    double read = 0;
    // The calling thread's token ends the making between two programs or two of the encoder's
    // tensors (a few milliseconds apart): SIGTERM need not wait for the whole set.
    const foundation::CancellationToken caller = foundation::CancellationToken::current();
    const auto report = [&](double done) {
        caller.throwIfCancelled();
        if (progress) progress(done);
    };
    report(0);
    ParakeetPrograms::writePreprocessor(making / Names::preprocessorFile, checkpoint.sizes().melBands);
    caller.throwIfCancelled();
    ParakeetPrograms::writeDecoder(making / decoderFileName(precision), checkpoint, precision);
    caller.throwIfCancelled();
    ParakeetPrograms::writeJoint(making / jointDecisionV3FileName(precision), checkpoint, precision);
    foundation::writeFileAtomically(making / Names::vocabularyFile, vocabularyText(checkpoint.pieces()));
    ParakeetPrograms::writeEncoder(making / encoderFileName(precision), checkpoint, precision,
                                   [&] { report(0.05 + 0.95 * ++read / tensors); });
    caller.throwIfCancelled();
    keepTheRest(setFolder, making);
    staged.commit();
    report(1);
}

}  // namespace

void makeParakeetSet(const fs::path& checkpointFolder, const fs::path& setFolder, ParakeetEncoderPrecision precision,
                     const std::function<void(double)>& progress) {
    requireCheckpointPrecision(precision);
    makeCheckedParakeetSet(ParakeetCheckpoint(checkpointFolder), setFolder, precision, progress);
}

void makeParakeetSet(const ParakeetCheckpoint& checkpoint, const fs::path& setFolder, ParakeetEncoderPrecision precision,
                     const std::function<void(double)>& progress) {
    requireCheckpointPrecision(precision);
    makeCheckedParakeetSet(checkpoint, setFolder, precision, progress);
}

}  // namespace velomir
