#include "Velomir/TTS/Kokoro/KokoroOnnxSet.hpp"

#include "Velomir/TTS/FrontEnd/KokoroAneConstants.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/TtsCacheDirectory.hpp"

#include <mutex>

namespace velomir::KokoroOnnxSet {
namespace {

namespace fs = std::filesystem;

struct Installed {
    std::mutex mutex;
    Maker maker;
};
Installed& installed() {
    static Installed value;
    return value;
}

}  // namespace

fs::path folder(const std::optional<fs::path>& models) {
    return (models ? *models : TtsCacheDirectory::modelsFolder()) / kFolder;
}

bool isComplete(const fs::path& set) {
    std::error_code error;
    for (const auto stage : allCases<KokoroAneStage>())
        if (!fs::exists(set / std::string(modelFileName(stage)) / "model.mil", error)) return false;
    return fs::exists(set / "vocab.json", error) && fs::exists(set / (defaultVoice(KokoroAneVariant::english) + ".bin"), error);
}

void installMaker(Maker maker) {
    std::lock_guard lock(installed().mutex);
    installed().maker = std::move(maker);
}

fs::path ensure(const std::optional<fs::path>& models, const DownloadProgressHandler& progress) {
    const auto set = folder(models);
    if (isComplete(set)) return set;
    Maker maker;
    {
        std::lock_guard lock(installed().mutex);
        maker = installed().maker;
    }
    if (!maker) throw KokoroAneError::modelNotLoaded(std::string(kFolder) + " (made from " + kRepository + ")");
    maker(set, progress);
    if (!isComplete(set)) throw KokoroAneError::modelNotLoaded(std::string(kFolder) + " (made from " + kRepository + ")");
    return set;
}

}  // namespace velomir::KokoroOnnxSet
