#pragma once
// The speech enhancer's front door: picks the model file for a configuration, gets it from the
// model hub (or a folder, or the caller), and enhances whole recordings of 16 kHz mono samples
// against a sample-aligned reference (zeros when there is none). Each whole-recording call
// runs on a stream of its own, so calls share only the read-only model.
#include "Velomir/Audio/AudioConverter.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeConfig.hpp"
#include "Velomir/VAD/Enhancement/LocalVqeStream.hpp"
#include "Velomir/ModelHub/HubModelLoading.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace coreml {
class MLModel;
}

namespace velomir {

class LocalVqeManager {
public:
    // Around a model the caller loaded.
    LocalVqeManager(std::shared_ptr<coreml::MLModel> model, LocalVqeConfig config = {});
    // Fetches and loads the configuration's model through the hub (models root:
    // supportDirectory() + "Models"). Blocks; throws the last attempt's error, or
    // LocalVqeError::modelLoadingFailed when the hub returns without the file.
    static LocalVqeManager fetch(LocalVqeConfig config = {},
                                 DownloadProgressHandler progressHandler = {},
                                 const ModelSetLoader& loader = hubModelSetLoader());
    // Loads the configuration's model file from `directory`; nothing is downloaded.
    static LocalVqeManager fromDirectory(LocalVqeConfig config,
                                         const std::filesystem::path& directory);

    // velomirDataFolder(): Application Support/Velomir, or DataFolderError.
    static std::filesystem::path supportDirectory();
    static std::string modelFileName(const LocalVqeConfig& config);

    bool isAvailable() const { return model_ != nullptr; }
    const LocalVqeConfig& config() const noexcept { return config_; }
    const AppLogger& logger() const noexcept { return logger_; }
    const AudioConverter& audioConverter() const noexcept { return audioConverter_; }

    // Enhanced microphone, as long as the input.
    std::vector<float> process(std::span<const float> microphone, std::span<const float> reference) const;
    std::vector<float> process(std::span<const float> microphone) const;
    // Both files converted to 16 kHz mono; a reference is cut or padded with zeros to the
    // microphone's length, and a missing one is silence.
    std::vector<float> processFiles(const std::filesystem::path& microphone,
                                    const std::optional<std::filesystem::path>& reference) const;
    std::unique_ptr<LocalVqeStream> makeStream() const;

private:
    explicit LocalVqeManager(LocalVqeConfig config);

    AppLogger logger_{"LocalVqeManager"};
    LocalVqeConfig config_;
    AudioConverter audioConverter_;
    std::shared_ptr<coreml::MLModel> model_;
};

}  // namespace velomir
