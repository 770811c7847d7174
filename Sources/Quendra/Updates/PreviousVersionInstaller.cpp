/*
 * Brings an earlier release onto the machine in one of two ways: installInPlace stages it beside
 * the running install and starts a helper, while saveToDownloads leaves the checked archive in the
 * Downloads folder. canReplaceInPlace tells whether this copy meets the conditions for the first.
 * Both make a private work folder, download into it, then extract and check the release there
 * before using it. Progress goes to the environment's handler, and failures leave as exceptions
 * once the work folder has been dealt with.
 */
#include "Sources/Quendra/Updates/PreviousVersionInstaller.hpp"

#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/ProcessInfo.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"
#include "Sources/Quendra/Updates/RollbackHelper.hpp"
#include "Sources/Quendra/Updates/RollbackLog.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace quendra::PreviousVersionInstaller {
namespace fs = std::filesystem;
using PreviousVersion::FailureKind;

namespace {

void report(const Environment& environment, const PreviousVersion::Stage& stage) {
    if (environment.progress) environment.progress(stage);
}

// Extracts into work/mount and checks the one install inside; its path.
fs::path openArchive(const fs::path& archive, const PreviousVersion::Item& item, const fs::path& work,
                     const Running& running) {
    const fs::path mount = work / "mount";
    std::error_code ignored;
    fs::create_directories(mount, ignored);
    extractArchive(archive, mount);
    const fs::path install = topFolder(mount);
    checkInstall(install, item, running);
    return install;
}

}  // namespace

// The environment keeps the address of the session, not a copy, so the session must outlive it.
Environment standardEnvironment(const network::HTTPSession& session, StageHandler progress) {
    return {&session, &UserDefaultsStore::standard(), std::move(progress), int(::getpid()), appLogFile(),
            foundation::Folders::home() / "Downloads", foundation::Folders::caches() / "Quendra"};
}

InstallFacts installFacts(const Running& running, const fs::path& executable) {
    InstallFacts facts;
    std::error_code error;
    // Compares the files themselves, not the path texts, so a different spelling or a symbolic
    // link to the same file still matches. A file that can't be examined counts as no match.
    facts.runsFromIt = fs::equivalent(running.installFolder / "bin" / "quendra", executable, error) && !error;
    struct stat info {};
    // lstat doesn't follow a link, so an install folder that is itself a symbolic link leaves the
    // owner at its default.
    if (::lstat(running.installFolder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) facts.owner = info.st_uid;
    // Replacing a folder changes entries in its parent, and installInPlace also makes its work
    // folder there.
    facts.parentWritable = ::access(running.installFolder.parent_path().c_str(), W_OK) == 0;
    return facts;
}

bool canReplaceInPlace(const InstallFacts& facts, unsigned user) {
    return facts.runsFromIt && facts.owner == user && facts.parentWritable;
}

bool canReplaceInPlace() {
    return canReplaceInPlace(installFacts(Running::current(), foundation::SystemProcessInfo::shared().executablePath()),
                             ::getuid());
}

fs::path makeWorkFolder(const fs::path& parent) {
    const fs::path folder = parent / (std::string(kWorkPrefix) + foundation::UUID().uuidString());
    std::error_code error;
    fs::create_directories(parent, error);
    // mkdir fails on a name that already exists, so a work folder is always newly made, and 0700
    // closes it to other users. A parent that couldn't be created shows up here too, and whatever
    // the cause, the user sees the noRoom sentence.
    if (::mkdir(folder.c_str(), 0700) != 0) throw PreviousVersion::failure(FailureKind::noRoom);
    return folder;
}

std::string archiveName(const std::string& version) { return "Quendra-" + version + ".tar.gz"; }

// Streams the body into the work folder and returns the path only after checkDownload has accepted
// the file. On a failure a partial file may remain; removing it with the work folder is the
// caller's job.
fs::path download(const PreviousVersion::Item& item, const fs::path& work, const Running& running,
                  const Environment& environment) {
    network::HTTPRequest request{item.url, {}, 60};
    request.headers.set("User-Agent", "Quendra/" + running.version);
    rollbackLog("downloading " + item.version + " from " + PreviousVersion::hostAndPath(item.url));
    const fs::path destination = work / archiveName(item.version);
    std::unique_ptr<FILE, decltype(&std::fclose)> file{std::fopen(destination.c_str(), "wb"), &std::fclose};
    if (!file) {
        rollbackLog("couldn't keep the download: can't write " + destination.filename().string());
        throw PreviousVersion::failure(FailureKind::downloadNotKept, item.version);
    }
    int status = 0;
    // lastTenths starts at -1 so that the first chunk is reported even below 100,000 bytes. total
    // is for display only: it follows the server's figure when there is one, while the limit stays
    // item.length.
    int64_t received = 0, lastTenths = -1, total = item.length;
    bool writeFailed = false, pastLength = false;
    network::HTTPSession::Handlers handlers;
    handlers.onResponse = [&](const network::HTTPResponse& response) {
        status = response.statusCode;
        if (response.expectedContentLength() >= 1) total = response.expectedContentLength();
        // False stops the transfer, so the body of an error reply is never written as if it were
        // the release.
        return status == 200;
    };
    handlers.onData = [&](const char* bytes, size_t length) {
        // Counted before writing, so the chunk that crosses the limit is dropped whole: with 1,000
        // bytes offered, a chunk that brings the count to 1,001 isn't written.
        received += int64_t(length);
        // A reply longer than offered is cut at once: it can only fail the size check.
        if (received > item.length) {
            pastLength = true;
            return false;
        }
        if (std::fwrite(bytes, 1, length, file.get()) != length) {
            writeFailed = true;
            return false;
        }
        // Reports once per 100,000 bytes at most: 250,000 received gives 2, and the next report
        // waits until 300,000.
        if (int64_t tenths = received / 100'000; tenths != lastTenths) {
            lastTenths = tenths;
            report(environment, PreviousVersion::Downloading{received, total});
        }
        return true;
    };
    network::HTTPResponse response;
    try {
        response = environment.session->perform(request, handlers, foundation::CancellationToken());
    } catch (const std::exception& error) {
        // An exception can also follow from a handler above returning false. The flags and the
        // status tell such a stop from a real transfer failure; status 0 means no response had
        // arrived.
        const bool refusedStatus = status != 0 && status != 200;
        if (!pastLength && !writeFailed && !refusedStatus) {
            rollbackLog(std::string("download failed: ") + error.what());
            throw PreviousVersion::failure(FailureKind::downloadUnfinished, item.version);
        }
        // The assignment from perform never happened, so the status seen by onResponse is put in
        // for the checks below.
        response.statusCode = status;
    }
    // release() keeps the deleter from closing the file a second time. The result matters because
    // fclose writes out the last buffered bytes, so a full disk may show only here; it also
    // completes the file before checkDownload reads it.
    const bool closed = std::fclose(file.release()) == 0;
    if (writeFailed || !closed) {
        rollbackLog("couldn't keep the download: writing " + destination.filename().string() + " failed");
        throw PreviousVersion::failure(FailureKind::downloadNotKept, item.version);
    }
    if (response.statusCode != 200) {
        rollbackLog("download answered HTTP " + std::to_string(response.statusCode) + " (from " +
                    (item.url.host().empty() ? "?" : item.url.host()) + ")");
        throw PreviousVersion::failure(FailureKind::notAvailable, item.version);
    }
    if (pastLength) {
        rollbackLog("check failed: size over " + std::to_string(item.length) + " bytes, the server said " +
                    std::to_string(item.length) + " (cut off)");
        throw PreviousVersion::failure(FailureKind::incomplete, item.version);
    }
    rollbackLog("downloaded from " + PreviousVersion::hostAndPath(response.url));
    checkDownload(destination, item, running.publicKey);
    return destination;
}

void installInPlace(const PreviousVersion::Item& item, const Running& running, const Environment& environment) {
    rollbackLog("installing " + item.version + " in place of " + running.version + " (build " + running.build + ")");
    // Beside the install, so that the staged folder and the one it is to replace share a parent
    // directory.
    const fs::path work = makeWorkFolder(running.installFolder.parent_path());
    try {
        report(environment, PreviousVersion::Downloading{0, item.length});
        const fs::path archive = download(item, work, running, environment);
        report(environment, PreviousVersion::Verifying{});
        const fs::path install = openArchive(archive, item, work, running);
        report(environment, PreviousVersion::Installing{});
        // The staged folder takes the running folder's own name, whatever the archive calls it: an
        // install in "/opt/Old" is staged as "stage/Old".
        const fs::path staged = work / "stage" / running.installFolder.filename();
        std::error_code error;
        fs::create_directories(staged.parent_path(), error);
        fs::rename(install, staged, error);
        if (error) {
            rollbackLog("couldn't stage " + item.version + " (" + error.message() + ")");
            throw PreviousVersion::failure(FailureKind::cannotSetUp, item.version);
        }
        // Checked again after the move, so the path given to the helper has itself passed.
        checkInstall(staged, item, running);
        rollbackLog("staged " + item.version);
        // The archive is no longer needed once staged; failing to delete it doesn't stop the
        // install.
        fs::remove(archive, error);
        // startHelper reports trouble by returning false, which the first callback turns into an
        // exception.
        finishInPlace(
            [&] {
                if (!startHelper(staged, work, item.version, running, environment.pid, environment.logFile))
                    throw PreviousVersion::failure(FailureKind::installerDidNotStart, item.version);
            },
            [&] { recordSkip(running, *environment.defaults); });
    } catch (...) {
        // Cleans up only after a failure. On success the work folder must stay, since it holds the
        // staged install the helper was given.
        stopAndClean(work, running);
        throw;
    }
}

fs::path saveToDownloads(const PreviousVersion::Item& item, const Running& running, const Environment& environment) {
    rollbackLog("saving " + item.version + " to Downloads (this copy can't be replaced without an admin password)");
    // Uses the scratch folder because the install's parent may not be writable for this user.
    const fs::path work = makeWorkFolder(environment.scratch);
    try {
        report(environment, PreviousVersion::Downloading{0, item.length});
        const fs::path archive = download(item, work, running, environment);
        report(environment, PreviousVersion::Verifying{});
        // The extracted install is not used; opening it proves that the archive holds the offered
        // release before the user gets it.
        openArchive(archive, item, work, running);
        std::error_code error;
        fs::create_directories(environment.downloads, error);
        const std::string stem = "Quendra-" + item.version;
        fs::path target = environment.downloads / archiveName(item.version);
        // Finds a free name: "Quendra-1.0.20.tar.gz", then "Quendra-1.0.20 (2).tar.gz" and so on.
        // symlink_status makes a dangling link count as taken too; rename would otherwise replace
        // it.
        for (int i = 2; fs::exists(fs::symlink_status(target)); ++i)
            target = environment.downloads / (stem + " (" + std::to_string(i) + ").tar.gz");
        fs::rename(archive, target, error);
        if (error) {
            // Another file system: copy, never over an existing file.
            error.clear();
            fs::copy_file(archive, target, fs::copy_options::none, error);
        }
        if (error) {
            rollbackLog("couldn't move the archive to Downloads: " + error.message());
            throw PreviousVersion::failure(FailureKind::downloadsNotWritable, item.version);
        }
        rollbackLog("saved " + target.filename().string() + " to Downloads");
        // Recorded only once the archive is in Downloads, so a failed save leaves no skip behind.
        recordSkip(running, *environment.defaults);
        removeWorkFolder(work);
        return target;
    } catch (...) {
        removeWorkFolder(work);
        throw;
    }
}

}  // namespace quendra::PreviousVersionInstaller
