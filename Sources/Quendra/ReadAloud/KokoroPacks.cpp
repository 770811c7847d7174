// The Kokoro pack on disk: the set made from the public export, its voices, its download and
// deletion.
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsConstants.hpp"

#include <chrono>

namespace quendra {

namespace fs = std::filesystem;

namespace {

fs::path modelsFolder(const fs::path& root) { return root / velomir::PocketTtsConstants::modelsFolderName; }

fs::path setFolder(const fs::path& root) { return velomir::KokoroOnnxSet::folder(modelsFolder(root)); }

}  // namespace

// The size is the same for each voice, since the download is the whole set and not one voice's
// file.
VoicePack KokoroPacks::english(const std::string& voice) {
    return {"en", "kokoro", voice, velomir::KokoroOnnxSet::kDownloadBytes};
}

fs::path KokoroPacks::folder(const VoicePack&, const fs::path& root) const { return setFolder(root); }

// Both checks are needed: a set can be complete and still lack the file of a voice that was to be
// added later.
bool KokoroPacks::isInstalled(const VoicePack& pack, const fs::path& root) const {
    const fs::path set = setFolder(root);
    return velomir::KokoroOnnxSet::isComplete(set) && fs::is_regular_file(set / (pack.voice + ".bin"));
}

std::int64_t KokoroPacks::bytesOnDisk(const VoicePack&, const fs::path& root) const {
    return sizeOnDisk(setFolder(root)).value_or(0);
}

// Fetches and makes the whole set through `KokoroOnnxSet::ensure`, then checks for this pack's
// voice. The folder handed to the source helpers is the set's own, while `ensure` is given the
// Models folder above it.
void KokoroPacks::download(const VoicePack& pack, const fs::path& root, const std::function<void(double)>& progress,
                           const ModelSources& sources) const {
    const auto start = std::chrono::steady_clock::now();
    appLog("natural voice: downloading " + pack.language + " (" + velomir::KokoroOnnxSet::kRepository + ", made into " +
           velomir::KokoroOnnxSet::kFolder + ")");
    const auto attempt = [&](const velomir::DownloadProgressHandler& report) {
        velomir::KokoroOnnxSet::ensure(modelsFolder(root), [&](const velomir::DownloadProgress& step) {
            // Either handler may be empty, and calling an empty `std::function` would throw.
            if (report) report(step);
            if (progress) progress(step.fractionCompleted);
        });
    };
    // The export is on the public hub; our own copy is asked only as a mirror.
    const std::string name = "Natural voice: " + pack.language;
    if (sources.mirrorGiven())
        withModelSources(name, setFolder(root), attempt, sources);
    else
        withModelSource(name, setFolder(root), attempt, sources.fallback);
    // `ensure` knows nothing of the wanted voice, so a finished set without, say, `<voice>.bin`
    // ends here as an error and not as a success.
    if (!isInstalled(pack, root))
        throw velomir::KokoroAneError::voicePackMissing(setFolder(root) / (pack.voice + ".bin"));
    // A cancelled download leaves by exception before the success line is logged; what is already
    // on disk stays there.
    foundation::checkCancellation();
    appLog("natural voice: " + pack.language + " made and checked (kokoro), " +
           std::to_string(sizeOnDisk(setFolder(root)).value_or(0)) + " bytes in " +
           foundation::fixedDecimal(foundation::secondsSince(start), 1) + "s");
}

// Deletes the whole set, whichever voice the pack names, so voices added to it go too.
void KokoroPacks::remove(const VoicePack&, const fs::path& packsRoot) const {
    const fs::path root = fs::weakly_canonical(packsRoot);
    const fs::path set = fs::weakly_canonical(setFolder(root));
    // Both paths have their links resolved first. If the set's folder were a link to somewhere
    // else, its resolved parent would not be the Models folder and nothing would be deleted.
    if (set.parent_path() != modelsFolder(root) || set.filename() != velomir::KokoroOnnxSet::kFolder)
        throw velomir::PocketTTSError::downloadFailed("refusing to delete " + set.string());
    velomir::KokoroOnnxSet::remove(set);
}

// A voice can only join a complete set, so this is checked before the file is handed on.
std::string KokoroPacks::addVoice(const fs::path& root, const fs::path& file) const {
    const fs::path set = setFolder(root);
    if (!velomir::KokoroOnnxSet::isComplete(set))
        throw velomir::KokoroAneError::modelNotLoaded(std::string(velomir::KokoroOnnxSet::kFolder));
    return velomir::KokoroOnnxSet::addVoice(set, file);
}

// Leaves `config.voice` alone; `NaturalVoice::load` fills it in before calling this.
void KokoroPacks::configure(velomir::SpeechSynthesizerConfig& config, const VoicePack&, const fs::path& root) const {
    config.modelsDirectory = modelsFolder(root);
    config.kokoro.variant = velomir::KokoroAneVariant::english;
    config.kokoro.modelSet = velomir::KokoroAneVersion::onnx;
}

}  // namespace quendra
