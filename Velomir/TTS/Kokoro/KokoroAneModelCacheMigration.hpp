#pragma once
// Replaces cached Kokoro stage bundles exported before flexible-shape metadata existed (a
// model.mil without "[FlexibleShapeInformation ="): each such bundle is moved aside to
// "<name>.pre-flexible-shape-migration", the repository is downloaded again, and the backups are
// removed once every replacement carries the metadata, or put back when anything fails. A run
// cut off midway leaves backups that the next run's recovery resolves first. One process-wide
// coordinator runs one migration at a time; only the seven stage bundles are ever touched.
#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/Repo.hpp"

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace velomir {

class KokoroAneModelCacheMigrationCoordinator {
public:
    using RepositoryDownload = std::function<void(Repo repo, const std::filesystem::path& modelsDirectory,
                                                  const DownloadProgressHandler& progressHandler)>;

    static KokoroAneModelCacheMigrationCoordinator& shared();
    // The repository download (ModelHub::downloadRepo by default).
    explicit KokoroAneModelCacheMigrationCoordinator(RepositoryDownload download = {});

    // Throws the recovery's, a move's or the download's error, or KokoroAneError::downloadFailed
    // naming the replacements that still lack the metadata; every moved bundle is back then.
    void migrateIfNeeded(Repo repo, const std::filesystem::path& modelsDirectory,
                         const std::filesystem::path& repoDirectory, const DownloadProgressHandler& progressHandler = {});
    void recoverInterruptedMigrations(const std::filesystem::path& directory, std::vector<std::string> bundleNames);
    void rollBack(const std::vector<std::string>& moved, const std::filesystem::path& directory) noexcept;

    static bool lacksFlexibleShapeMetadata(const std::string& bundle, const std::filesystem::path& directory);
    static std::filesystem::path backupPath(const std::string& bundle, const std::filesystem::path& directory);
    // The seven stage bundles, in ascending order.
    static const std::vector<std::string>& stageBundleNames();

private:
    const AppLogger logger_{"KokoroAneModelCacheMigration"};
    RepositoryDownload download_;
    std::mutex mutex_;
};

}  // namespace velomir
