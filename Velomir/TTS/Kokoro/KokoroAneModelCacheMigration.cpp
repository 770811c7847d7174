/*
 * Replaces cached stage bundles whose model.mil lacks the flexible-shape marker, holding each old
 * bundle under a backup name until its replacement has been checked. migrateIfNeeded settles
 * backups left by an interrupted run, moves the stale bundles aside, downloads, checks, and
 * deletes the backups last; a failed move, download or check puts the old bundles back. Progress
 * is recorded only on disk, where a leftover backup tells the next run what happened. The lock
 * orders callers of one coordinator, not separate processes.
 */
#include "Velomir/TTS/Kokoro/KokoroAneModelCacheMigration.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Velomir/ModelHub/DownloadConfig.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"
#include "Velomir/ModelHub/SynthesisModelNames.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"

#include <algorithm>

namespace velomir {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMarker = "[FlexibleShapeInformation =";
// Recovery finds backups by this suffix alone, so changing it would strand those left by an
// earlier run.
constexpr std::string_view kBackupSuffix = ".pre-flexible-shape-migration";

bool pathExists(const fs::path& path) {
    std::error_code error;
    // With an error code, a path that cannot be examined counts as absent instead of throwing,
    // which the noexcept rollBack relies on.
    return fs::exists(path, error);
}

// Whether model.mil reads and holds the marker; a bundle that is missing fails too.
bool hasMarker(const fs::path& bundle) {
    try {
        // A pipe in its place is refused, never waited on.
        return foundation::readFileText(bundle / "model.mil").find(kMarker) != std::string::npos;
    } catch (const std::exception&) {
        // An unreadable model.mil counts as unmarked, so a damaged bundle is replaced like an old
        // one.
        return false;
    }
}

}  // namespace

KokoroAneModelCacheMigrationCoordinator& KokoroAneModelCacheMigrationCoordinator::shared() {
    static KokoroAneModelCacheMigrationCoordinator coordinator;
    return coordinator;
}

KokoroAneModelCacheMigrationCoordinator::KokoroAneModelCacheMigrationCoordinator(RepositoryDownload download)
    : download_(download ? std::move(download)
                         : RepositoryDownload([](Repo repo, const fs::path& models, const DownloadProgressHandler& progress) {
                               ModelHub::downloadRepo(repo, models, std::nullopt, {}, DownloadConfig{1800, 1048576, 120, 4},
                                                      progress);
                           })) {}

const std::vector<std::string>& KokoroAneModelCacheMigrationCoordinator::stageBundleNames() {
    static const std::vector<std::string> names(ModelNames::KokoroAne::requiredModels().begin(),
                                                ModelNames::KokoroAne::requiredModels().end());
    return names;
}

fs::path KokoroAneModelCacheMigrationCoordinator::backupPath(const std::string& bundle, const fs::path& directory) {
    // The backup lies beside the bundle, so moving it is a rename within one folder and copies no
    // model data.
    return directory / (bundle + std::string(kBackupSuffix));
}

bool KokoroAneModelCacheMigrationCoordinator::lacksFlexibleShapeMetadata(const std::string& bundle,
                                                                         const fs::path& directory) {
    // A bundle that was never downloaded is not stale: without the existence test, an empty cache
    // would start a migration.
    return pathExists(directory / bundle) && !hasMarker(directory / bundle);
}

void KokoroAneModelCacheMigrationCoordinator::recoverInterruptedMigrations(const fs::path& directory,
                                                                           std::vector<std::string> bundleNames) {
    std::sort(bundleNames.begin(), bundleNames.end());
    for (const auto& name : bundleNames) {
        const fs::path backup = backupPath(name, directory), bundle = directory / name;
        if (!pathExists(backup)) continue;
        // The new bundle had arrived and only the cleanup was cut short. A backup that cannot be
        // removed is merely warned about, as the next run meets the same case and tries again.
        if (pathExists(bundle) && hasMarker(bundle)) {
            std::error_code error;
            fs::remove_all(backup, error);
            if (error)
                logger_.warning("Could not remove stale Kokoro ANE migration backup at " + backup.string() + ": " +
                                error.message());
            continue;
        }
        // Whatever stands here without the marker gives way to the backup, and must go first
        // because a rename onto a folder with files in it fails. An error in either step throws
        // and ends the migration before anything new is moved.
        if (pathExists(bundle)) fs::remove_all(bundle);
        fs::rename(backup, bundle);
        logger_.info("Recovered interrupted Kokoro ANE cache migration for " + name);
    }
}

// Runs while another exception is being handled, so failures are logged rather than thrown, and
// one bundle's failure does not stop the others from being put back.
void KokoroAneModelCacheMigrationCoordinator::rollBack(const std::vector<std::string>& moved,
                                                       const fs::path& directory) noexcept {
    for (auto name = moved.rbegin(); name != moved.rend(); ++name) {
        const fs::path bundle = directory / *name, backup = backupPath(*name, directory);
        std::error_code error;
        if (pathExists(bundle)) fs::remove_all(bundle, error);
        // Skipped if the removal failed; the backup then stays in place for the next run's
        // recovery.
        if (!error && pathExists(backup)) fs::rename(backup, bundle, error);
        if (error)
            logger_.error("Failed to roll back Kokoro ANE cache migration for " + *name + ": " + error.message());
    }
}

void KokoroAneModelCacheMigrationCoordinator::migrateIfNeeded(Repo repo, const fs::path& modelsDirectory,
                                                              const fs::path& repoDirectory,
                                                              const DownloadProgressHandler& progressHandler) {
    // Held through the download, so a second caller waits and then normally finds nothing stale.
    std::lock_guard lock(mutex_);
    // Must come before the search for stale bundles: one still under its backup name would look
    // absent and be passed over. A restored bundle without the marker is then picked up again
    // below.
    recoverInterruptedMigrations(repoDirectory, stageBundleNames());
    std::vector<std::string> stale;
    for (const auto& name : stageBundleNames())
        if (lacksFlexibleShapeMetadata(name, repoDirectory)) stale.push_back(name);
    if (stale.empty()) return;
    logger_.warning("Replacing legacy Kokoro ANE bundles without OS 27 flexible-shape metadata: " +
                    unicode::joined(stale, ", "));
    std::vector<std::string> moved;
    for (const auto& name : stale) {
        try {
            fs::rename(repoDirectory / name, backupPath(name, repoDirectory));
        } catch (...) {
            rollBack(moved, repoDirectory);
            throw;
        }
        // Recorded only after its rename succeeded, so if the third of three fails, exactly the
        // first two are moved back.
        moved.push_back(name);
    }
    try {
        // Writes under modelsDirectory while the check below looks in repoDirectory, so the latter
        // must be the folder where the download puts this repo.
        download_(repo, modelsDirectory, progressHandler);
    } catch (...) {
        rollBack(moved, repoDirectory);
        throw;
    }
    // A download that ends without an error is not enough; each replacement must carry the marker.
    // If even one lacks it, all moved bundles go back, including those whose replacements were
    // good.
    std::vector<std::string> stillLacking;
    for (const auto& name : moved)
        if (!hasMarker(repoDirectory / name)) stillLacking.push_back(name);
    if (!stillLacking.empty()) {
        const auto error = KokoroAneError::downloadFailed("Replacement bundles still lack FlexibleShapeInformation: " +
                                                          unicode::joined(stillLacking, ", "));
        rollBack(moved, repoDirectory);
        throw error;
    }
    for (const auto& name : moved) {
        std::error_code error;
        // The new bundles are already in place and checked, so a failure here does not fail the
        // migration; the next run's recovery removes what is left.
        fs::remove_all(backupPath(name, repoDirectory), error);
        if (error)
            logger_.warning("Could not remove Kokoro ANE migration backup at " + backupPath(name, repoDirectory).string() +
                            ": " + error.message());
    }
    logger_.info("Kokoro ANE flexible-shape cache migration completed");
}

}  // namespace velomir
