/*
 * Reads the application's own files and turns each failure into an outcome, a log entry and, when
 * the file could be moved aside, a notice. Notices pass through one process-wide store guarded by
 * a mutex: they go to the receiver if there is one and wait in a short list if not.
 */
#include "Sources/Quendra/Basics/AppFileRead.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"

#include <mutex>
#include <vector>

namespace quendra {
namespace {

constexpr std::size_t kMostWaitingNotices = 16;

struct Notices {
    std::mutex mutex;
    std::function<void(const std::string&)> receiver;
    std::vector<std::string> waiting;
};

Notices& notices() {
    static auto* shared = new Notices();  // never destroyed: files may be read while exiting
    return *shared;
}

// The receiver is copied under the lock and called after its release, so a receiver that causes
// another notice doesn't lock the mutex twice.
void notify(const std::string& text) {
    std::function<void(const std::string&)> receiver;
    {
        std::lock_guard lock(notices().mutex);
        if (!notices().receiver) {
            // A process that never shows them (a command-line run) keeps only the first few.
            if (notices().waiting.size() < kMostWaitingNotices) notices().waiting.push_back(text);
            return;
        }
        receiver = notices().receiver;
    }
    receiver(text);
}

bool isMissing(const foundation::Error& error) {
    return error.is(foundation::kCocoaErrorDomain, foundation::CocoaErrorCode::fileReadNoSuchFile);
}

}  // namespace

std::filesystem::path setAppFileAside(const std::filesystem::path& file, const std::string& problem,
                                      const std::string& what, const std::string& instead) {
    const std::string name = file.filename().string();
    try {
        // Moves before reporting, because both messages give the new name. If the move fails, only
        // the log hears of it.
        const auto aside = foundation::moveAside(file, "unreadable");
        appLog("app files: " + name + " could not be read (" + problem + "); moved it aside as " +
               aside.filename().string() + " and " + instead);
        notify(what + " couldn't be read, so Quendra " + instead + ". The old file is kept as " +
               aside.filename().string() + ".");
        return aside;
    } catch (const std::exception& error) {
        appLog("app files: " + name + " could not be read (" + problem + ") nor moved aside (" + error.what() +
               "); it is left as it is and not written to");
        return {};
    }
}

AppFileRead readAppFile(const std::filesystem::path& file, std::uintmax_t maximumBytes, const std::string& what,
                        const std::string& instead) {
    AppFileRead read;
    try {
        read.text = foundation::readFileText(file, maximumBytes);
        read.outcome = AppFileRead::Outcome::read;
        return read;
    } catch (const foundation::Error& error) {
        // A missing file is normal, as on a first start: the default outcome stands, without an
        // entry or a notice.
        if (isMissing(error)) return read;
        read.problem = error.what();
    } catch (const std::exception& error) {
        read.problem = error.what();  // out of memory within the bound
    }
    read.text.clear();
    read.aside = setAppFileAside(file, read.problem, what, instead);
    // An empty path is the only sign that the move failed, and it tells the caller not to write
    // over the file.
    read.outcome = read.aside.empty() ? AppFileRead::Outcome::unreadable : AppFileRead::Outcome::setAside;
    return read;
}

void receiveAppFileNotices(std::function<void(const std::string&)> receiver) {
    std::vector<std::string> waiting;
    {
        std::lock_guard lock(notices().mutex);
        notices().receiver = receiver;
        // Taken only for a real receiver. For an empty one the local list stays empty, so the loop
        // below never calls it.
        if (receiver) waiting.swap(notices().waiting);
    }
    for (const auto& text : waiting) receiver(text);
}

}  // namespace quendra
