// The single-file fetch of the Pocket downloader: backfills and voices come one request each.
#include "Platform/Foundation/Error.hpp"
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/ResolvedFileFetch.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsResourceDownloader.hpp"

namespace velomir::PocketTtsResourceDownloader {

namespace {

// Larger than any pack file (a 24-layer voice is about 100 MB); a body past it is refused
// rather than held in memory.
constexpr std::uint64_t maximumBodyBytes = std::uint64_t{512} << 20;

const AppLogger& pocketTtsRepoFileFetchLogger() {
    static const AppLogger shared("PocketTtsResourceDownloader");
    return shared;
}

}  // namespace

std::size_t fetchRepoFile(const std::string& repoPath, const std::filesystem::path& destination,
                          const std::string& description) {
    try {
        return ModelHub::fetchResolvedFile(Repo::pocketTts, repoPath, destination, description,
                                           pocketTtsRepoFileFetchLogger(), maximumBodyBytes);
    } catch (const foundation::Error& error) {
        if (error.code() != foundation::URLErrorCode::dataLengthExceedsMaximum) throw;
        throw PocketTTSError::downloadFailed(description + " is larger than " +
                                             std::to_string(maximumBodyBytes >> 20) + " MiB");
    }
}

}  // namespace velomir::PocketTtsResourceDownloader
