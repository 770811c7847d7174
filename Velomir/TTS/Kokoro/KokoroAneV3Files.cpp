/*
 * Turns a listed relative path into one inside the assets folder, and maps a file only after its
 * size has passed the checks. A bad path throws, while an absent, wrongly sized or unreadable file
 * just gives no value.
 */
#include "Velomir/TTS/Kokoro/KokoroAneV3Files.hpp"

#include "Velomir/ModelHub/CachePaths.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"

#include <system_error>

namespace velomir::KokoroAneV3Assets::v3files {

namespace fs = std::filesystem;

fs::path localPath(const fs::path& folder, const std::string& relative) {
    validateAssetPath(relative);
    const auto inside = ModelHub::pathInside(folder, relative);
    if (!inside) throw KokoroAneError::downloadFailed("Unsafe asset path: " + relative);
    return *inside;
}

std::optional<foundation::MappedData> readIfSized(const fs::path& file, std::optional<std::int64_t> expectedBytes,
                                                  std::uint64_t maximumBytes) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    const auto size = fs::file_size(file, error);
    // A negative expected size is refused before the cast, which would turn -1 into 2^64 - 1.
    if (error || size > maximumBytes || (expectedBytes && (*expectedBytes < 0 || size != std::uint64_t(*expectedBytes))))
        return std::nullopt;
    // An empty file that passed the size check gives an empty mapping, which callers can tell from
    // nullopt.
    if (size == 0) return foundation::MappedData();
    try {
        auto mapped = foundation::MappedData::map(file);
        if (mapped.size() != size) return std::nullopt;  // changed while it was opened
        return mapped;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace velomir::KokoroAneV3Assets::v3files
