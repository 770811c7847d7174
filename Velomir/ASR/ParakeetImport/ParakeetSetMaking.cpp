#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"

#include "Platform/Foundation/FileIO.hpp"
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

// The made entries into the set folder: the whole folder when there is none yet, else each
// entry in place of the one of its name.
void moveIntoPlace(const fs::path& made, const fs::path& setFolder) {
    std::error_code error;
    if (!fs::exists(setFolder, error)) {
        fs::rename(made, setFolder, error);
        ModelHub::throwIfFileError(error, "Cannot move the made model set into place", setFolder);
        return;
    }
    for (const auto& entry : fs::directory_iterator(made)) {
        const fs::path target = setFolder / entry.path().filename();
        fs::remove_all(target, error);
        ModelHub::throwIfFileError(error, "Cannot replace", target);
        fs::rename(entry.path(), target, error);
        ModelHub::throwIfFileError(error, "Cannot move the made model into place", target);
    }
    fs::remove_all(made, error);
}

}  // namespace

fs::path parakeetMakingFolder(const fs::path& setFolder) {
    return setFolder.parent_path() / ("." + setFolder.filename().string() + ".making");
}

void makeParakeetSet(const fs::path& checkpointFolder, const fs::path& setFolder, ParakeetEncoderPrecision precision,
                     const std::function<void(double)>& progress) {
    if (precision != ParakeetEncoderPrecision::int8 && precision != ParakeetEncoderPrecision::fp16)
        throw std::invalid_argument("a set made from a checkpoint has an int8 or fp16 encoder, not " +
                                    std::string(rawValue(precision)));
    const ParakeetCheckpoint checkpoint(checkpointFolder);
    const fs::path making = parakeetMakingFolder(setFolder);
    std::error_code error;
    fs::remove_all(making, error);
    ModelHub::throwIfFileError(error, "Cannot empty the folder", making);
    fs::create_directories(making, error);
    ModelHub::throwIfFileError(error, "Cannot create the folder", making);
    try {
        // The encoder is nearly all the work: its tensors measure the progress.
        const double tensors = double(ParakeetPrograms::encoderTensorCount(checkpoint.sizes()));
        double read = 0;
        const auto report = [&](double done) {
            if (progress) progress(done);
        };
        report(0);
        ParakeetPrograms::writePreprocessor(making / Names::preprocessorFile, checkpoint.sizes().melBands);
        ParakeetPrograms::writeDecoder(making / Names::decoderFile, checkpoint);
        ParakeetPrograms::writeJoint(making / Names::jointDecisionV3File, checkpoint);
        foundation::writeFileAtomically(making / Names::vocabularyFile, vocabularyText(checkpoint.pieces()));
        ParakeetPrograms::writeEncoder(making / encoderFileName(precision), checkpoint, precision,
                                       [&] { report(0.05 + 0.95 * ++read / tensors); });
        moveIntoPlace(making, setFolder);
        report(1);
    } catch (...) {
        fs::remove_all(making, error);
        throw;
    }
}

}  // namespace velomir
