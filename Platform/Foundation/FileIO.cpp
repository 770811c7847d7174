/*
 * Reads, replaces, appends to, copies and renames files through POSIX calls and turns most
 * failures into foundation::Error. Readers pass through openRegularFile, which opens, examines and
 * measures the file on one descriptor. Replacing writes a temporary file beside the target, syncs
 * it and renames it over the target; setting a file aside claims a free name instead. The write
 * loops meet in writeWhole, which returns an errno value and leaves it to the caller to throw or
 * ignore it. Cleanup can change errno, so it is saved or passed by value before close and unlink.
 */
#include "Platform/Foundation/FileIO.hpp"

#include "Platform/Foundation/Error.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <limits>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {
namespace {

// Makes two layers: the outer error has a coarse Cocoa code, while the underlying one keeps the
// exact errno. EACCES and EIO both become fileReadUnknown, but a caller can still tell them apart
// through underlying().
Error readError(int errnoValue, const std::filesystem::path& path) {
    long code = errnoValue == ENOENT ? CocoaErrorCode::fileReadNoSuchFile
                                     : CocoaErrorCode::fileReadUnknown;
    auto underlying = std::make_shared<Error>(Error::posix(errnoValue, "", path));
    return Error(kCocoaErrorDomain, code,
                 "The file \"" + path.filename().string() + "\" couldn't be read: " +
                     underlying->what(),
                 path, underlying);
}

// Layered like readError, but here missing permission and a full disk have codes of their own.
Error writeError(int errnoValue, const std::filesystem::path& path) {
    long code = errnoValue == EACCES || errnoValue == EPERM ? CocoaErrorCode::fileWriteNoPermission
                : errnoValue == ENOSPC                      ? CocoaErrorCode::fileWriteOutOfSpace
                                                            : CocoaErrorCode::fileWriteUnknown;
    auto underlying = std::make_shared<Error>(Error::posix(errnoValue, "", path));
    return Error(kCocoaErrorDomain, code,
                 "The file \"" + path.filename().string() + "\" couldn't be saved: " +
                     underlying->what(),
                 path, underlying);
}

// Writes all bytes, retrying short and interrupted writes; 0, or the errno of the failure.
int writeWhole(int fd, const void* bytes, size_t size) {
    auto data = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            // An interrupted call wrote nothing, so the same range is tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        // Without this, a write that takes no bytes would repeat forever.
        if (written == 0) return EIO;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return 0;
}

// Makes a rename in `folder` durable. A folder that cannot be opened or synced (some file
// systems refuse fsync on folders) leaves the rename done but not yet durable; nothing is lost.
void syncFolder(const std::filesystem::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

// The size is either the length found on opening or, from readToEnd, the bytes counted when the
// limit was passed, so it can be less than the whole file.
FileTooLargeError::FileTooLargeError(const std::filesystem::path& path, std::uintmax_t size, std::uintmax_t maximum)
    : Error(kPOSIXErrorDomain, EFBIG,
            path.string() + " holds " + std::to_string(size) + " bytes, more than " + std::to_string(maximum), path),
      size_(size), maximum_(maximum) {}

namespace {

// What a file that is neither a regular file nor a folder is, as a phrase.
std::string fileKindName(mode_t mode) {
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISFIFO(mode)) return "a pipe";
    if (S_ISSOCK(mode)) return "a socket";
    return "a file of an unknown kind";
}

// A folder gives EISDIR and other special files EINVAL, so callers can tell the two apart by code.
void checkRegular(const struct stat& info, const std::filesystem::path& path) {
    if (S_ISREG(info.st_mode)) return;
    if (S_ISDIR(info.st_mode)) throw Error::posix(EISDIR, "Not a file: " + path.string(), path);
    throw Error(kPOSIXErrorDomain, EINVAL, "Not a regular file: " + path.string() + " is " + fileKindName(info.st_mode), path);
}

// Owns one descriptor and closes it when it goes out of scope, also when an exception passes. It
// may hold the -1 of a failed open, which is not closed.
struct Descriptor {
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    // The source is left with -1; otherwise both objects would close the same number, which may by
    // then belong to another file.
    Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
    // A copy would be a second owner and close the descriptor twice.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads to the end, refusing more than `maximumBytes`.
std::vector<uint8_t> readToEnd(int fd, const std::filesystem::path& path, std::uintmax_t maximumBytes) {
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    for (;;) {
        ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw readError(errno, path);
        }
        if (got == 0) break;
        // The limit is checked again while reading because a file can grow after its size was
        // taken. The total never passes maximumBytes, so the subtraction cannot wrap: with a limit
        // of 100,000 and 65,536 bytes stored, another full block exceeds the 34,464 left and
        // throws.
        if (std::uintmax_t(got) > maximumBytes - bytes.size())
            throw FileTooLargeError(path, bytes.size() + std::uintmax_t(got), maximumBytes);
        bytes.insert(bytes.end(), block, block + got);
    }
    return bytes;
}

}  // namespace

void checkRegularFile(const std::filesystem::path& path) {
    // Non-blocking, so a pipe without a writer is examined instead of waited on.
    const Descriptor descriptor{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    // Failures here are plain POSIX errors, unlike the Cocoa errors that readFileBytes throws when
    // it cannot open a file.
    if (descriptor.fd < 0) throw Error::posix(errno, "Cannot open " + path.string(), path);
    checkRegularFile(descriptor.fd, path);
}

// Examines the open descriptor, not the path, so the answer holds for the very file the caller has
// open even if the name is replaced meanwhile. The caller keeps ownership of the descriptor.
void checkRegularFile(int descriptor, const std::filesystem::path& path) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) throw Error::posix(errno, "Cannot examine " + path.string(), path);
    checkRegular(info, path);
}

namespace {

// A regular file opened for reading and examined: non-blocking, so a pipe without a writer is
// refused instead of waited on; a regular file reads as it would without.
struct OpenedRegularFile {
    Descriptor descriptor;
    std::uintmax_t size;
};

OpenedRegularFile openRegularFile(const std::filesystem::path& path) {
    // The descriptor has its owner before anything can throw, so each failure below closes it.
    OpenedRegularFile opened{Descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)), 0};
    if (opened.descriptor.fd < 0) throw readError(errno, path);
    struct stat info {};
    if (::fstat(opened.descriptor.fd, &info) != 0) throw readError(errno, path);
    checkRegular(info, path);
    opened.size = std::uintmax_t(info.st_size);
    return opened;
}

}  // namespace

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path, std::uintmax_t maximumBytes) {
    const OpenedRegularFile file = openRegularFile(path);
    // Refuses a file known to be too large before any of it is read.
    if (file.size > maximumBytes) throw FileTooLargeError(path, file.size, maximumBytes);
    return readToEnd(file.descriptor.fd, path, maximumBytes);
}

std::string readFileText(const std::filesystem::path& path, std::uintmax_t maximumBytes) {
    auto bytes = readFileBytes(path, maximumBytes);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> readFileBytes(const std::filesystem::path& path) {
    return readFileBytes(path, kSmallFileMaximumBytes);
}

std::string readFileText(const std::filesystem::path& path) { return readFileText(path, kSmallFileMaximumBytes); }

// Returns at most the last maximumBytes bytes. The cut is made by bytes, so the text can begin in
// the middle of a line or of a UTF-8 character.
std::string readFileTail(const std::filesystem::path& path, std::uintmax_t maximumBytes) {
    const OpenedRegularFile file = openRegularFile(path);
    // With 1000 bytes and a maximum of 300, reading starts at 700; a smaller file is read from its
    // start.
    if (file.size > maximumBytes &&
        ::lseek(file.descriptor.fd, off_t(file.size - maximumBytes), SEEK_SET) < 0)
        throw readError(errno, path);
    // What was appended since the size was taken is left for the next read.
    std::string text;
    const std::uintmax_t wanted = std::min(file.size, maximumBytes);
    text.resize(static_cast<size_t>(wanted));
    size_t got = 0;
    // One read may return less than was asked for, so the loop goes on from where the last one
    // ended.
    while (got < text.size()) {
        const ssize_t read = ::read(file.descriptor.fd, text.data() + got, text.size() - got);
        if (read < 0 && errno == EINTR) continue;
        if (read < 0) throw readError(errno, path);
        if (read == 0) break;  // cut short while read
        got += static_cast<size_t>(read);
    }
    // Drops the unfilled rest when the file turned out shorter than its size had said.
    text.resize(got);
    return text;
}

namespace {

// The file a path finally names: symbolic links followed (relative ones from their own folder),
// so a replacement lands on the target and the link stays. A loop fails as the system's ELOOP.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
    std::filesystem::path current = path;
    // The bound ends a circle of links, which would otherwise be followed forever.
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        // A path that does not exist is not a link either, so a link to a missing file resolves to
        // that missing name, and the write then creates it there.
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(current, error))) return current;
        const std::filesystem::path target = std::filesystem::read_symlink(current, error);
        if (error) throw writeError(error.value(), path);
        // A link "/a/x" that reads "b/c" leads to "/a/b/c".
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    throw writeError(ELOOP, path);
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporarySuffixLength = 6;  // mkstemp's "XXXXXX"

// "<name>.tmp-XXXXXX": the file's own name, or nothing for another name.
std::optional<std::string_view> temporaryOwner(std::string_view fileName) {
    const size_t suffix = kTemporaryMark.size() + kTemporarySuffixLength;
    // The suffix takes 11 characters and at least one must remain for the owner's name. In
    // "settings.json.tmp-a1B2c3", 24 characters long, the mark starts at 13 and the owner is
    // "settings.json".
    if (fileName.size() <= suffix) return std::nullopt;
    const size_t mark = fileName.size() - suffix;
    if (fileName.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return std::nullopt;
    for (char c : fileName.substr(mark + kTemporaryMark.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::nullopt;
    return fileName.substr(0, mark);
}

}  // namespace

// Removes temporary files that interrupted writes left in the folder and returns how many. An
// empty name matches the leftovers of every file; a folder that cannot be listed gives 0.
size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, std::string_view name) {
    namespace fs = std::filesystem;
    // A younger temporary file may belong to a write still going on in another process, so it is
    // left alone.
    const auto oldest = fs::file_time_type::clock::now() - std::chrono::minutes(1);
    size_t removed = 0;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string fileName = entry->path().filename().string();
        auto owner = temporaryOwner(fileName);
        if (!owner || (!name.empty() && *owner != name)) continue;
        // Kept apart from the loop's own error, so trouble with one file does not end the listing.
        std::error_code failed;
        // is_regular_file follows links, hence the second question: a link is never removed.
        if (!entry->is_regular_file(failed) || entry->is_symlink(failed)) continue;
        const auto changed = fs::last_write_time(entry->path(), failed);
        if (failed || changed > oldest) continue;
        removed += fs::remove(entry->path(), failed) ? 1 : 0;
    }
    return removed;
}

// Replaces the file in one step: a reader sees the old content or the new, not a mixture, and a
// failure before the rename leaves the old file untouched.
void writeFileAtomically(const std::filesystem::path& link, std::span<const uint8_t> bytes,
                         int mode) {
    const std::filesystem::path path = finalTarget(link);
    std::error_code ignored;
    // A failure is not reported here; mkstemp then fails in the missing folder and its error is
    // thrown.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    removeStaleTemporaryFiles(folder, path.filename().string());

    // The temporary file sits beside the target because a rename works only within one file
    // system. mkstemp fills in the X characters in place.
    std::string temporary = path.string() + ".tmp-XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw writeError(errno, path);
    auto fail = [&](int errnoValue) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw writeError(errnoValue, path);
    };
    struct stat existing {};
    // An existing file keeps its permissions and the mode argument is ignored. For a new file a
    // negative mode means the usual default: with a umask of 022, 0666 becomes 0644.
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        mode = static_cast<int>(existing.st_mode & 07777);
    } else if (mode < 0) {
        // The umask can only be read by setting it, so the old value is put back at once.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~static_cast<int>(mask);
    }
    // Needed because mkstemp creates the file for its owner alone; fchmod is not narrowed by the
    // umask.
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail(errno);
    if (int failure = writeWhole(fd, bytes.data(), bytes.size())) fail(failure);
    // The content must reach the disk before the rename, or a crash could leave the name pointing
    // at an incomplete file.
    if (::fsync(fd) != 0) fail(errno);
    // The descriptor must not be closed a second time after a failed close, so fail is not used
    // from here on.
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        throw writeError(saved, path);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(temporary.c_str());
        throw writeError(saved, path);
    }
    syncFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view text, int mode) {
    writeFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
        mode);
}

// Adds a line to an existing file; a missing one is an error. The line break goes in front, when
// the file does not end in one, and none is added behind: appending "b" and then "c" to "a\n"
// gives "a\nb\nc".
void appendLine(const std::filesystem::path& path, std::string_view line) {
    // Reading is needed as well, to look at the last byte.
    int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd < 0) throw writeError(errno, path);
    auto fail = [&](int errnoValue) {
        ::close(fd);
        throw writeError(errnoValue, path);
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0) fail(errno);
    std::string bytes;
    if (info.st_size > 0) {
        char last = 0;
        ssize_t got;
        do got = ::pread(fd, &last, 1, info.st_size - 1);
        while (got < 0 && errno == EINTR);
        if (got < 0) fail(errno);
        // Also separates when the byte could not be had because the file shrank in between.
        if (got != 1 || last != '\n') bytes += '\n';
    }
    bytes += line;
    // A write that fails part way (a full disk) would leave a torn line for good: the file is
    // cut back to the length it had.
    auto failCuttingBack = [&](int errnoValue) {
        while (::ftruncate(fd, info.st_size) != 0 && errno == EINTR) {
        }
        fail(errnoValue);
    };
    if (int failure = writeWhole(fd, bytes.data(), bytes.size())) failCuttingBack(failure);
    if (::fdatasync(fd) != 0) failCuttingBack(errno);
    ::close(fd);  // the bytes are on disk; a failure to close loses nothing
}

// Appends with best effort: a failed open or write is not reported to the caller.
void appendCreatingIfMissing(const std::filesystem::path& path, std::string_view bytes, int mode) {
    // Non-blocking, so a pipe in the file's place without a reader drops the bytes instead of
    // waiting for one; a regular file is written as it would be without.
    int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && errno == ENOENT) {
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        // O_EXCL shows whether another process created the file in between; if so, it is opened
        // for appending like an existing one.
        descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC,
                            static_cast<mode_t>(mode));
        if (descriptor < 0 && errno == EEXIST) descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    }
    if (descriptor < 0) return;
    writeAll(descriptor, bytes);
    ::close(descriptor);
}

std::filesystem::path writeUnsavedCopy(const std::filesystem::path& file, std::string_view bytes) {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    auto copy = file;
    // += extends the file name, where / would add a folder level: "notes.json" becomes
    // "notes.json.unsaved-1700000000.json".
    copy += ".unsaved-" + std::to_string(seconds) + ".json";
    // A new copy can be read and written by its owner only.
    writeFileAtomically(copy, bytes, 0600);
    return copy;
}

std::filesystem::path copyAside(const std::filesystem::path& file, std::string_view suffix) {
    int source = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (source < 0) throw readError(errno, file);
    struct stat info {};
    if (::fstat(source, &info) != 0) {
        int saved = errno;
        ::close(source);
        throw readError(saved, file);
    }
    try {
        // The source is a bare descriptor here, so it has to be closed by hand before the
        // exception goes on.
        checkRegular(info, file);
    } catch (...) {
        ::close(source);
        throw;
    }
    const std::string stem = file.string() + "." + std::string(suffix);
    std::filesystem::path copy = stem;
    int target = -1;
    // O_EXCL takes the first free name, even against another process copying at the same time.
    for (int number = 2;; ++number) {
        target = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
        if (target >= 0 || errno != EEXIST) break;
        copy = stem + "-" + std::to_string(number);
    }
    if (target < 0) {
        int saved = errno;
        ::close(source);
        throw writeError(saved, copy);
    }
    // From here on the copy exists, so a failure also removes it and leaves no partial file. The
    // flag selects whether the source or the copy is named in the error.
    auto fail = [&](int errnoValue, bool reading) {
        ::close(source);
        ::close(target);
        ::unlink(copy.c_str());
        throw reading ? readError(errnoValue, file) : writeError(errnoValue, copy);
    };
    char block[65536];
    for (;;) {
        ssize_t got = ::read(source, block, sizeof block);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(errno, true);
        }
        if (got == 0) break;
        if (int failure = writeWhole(target, block, static_cast<size_t>(got))) fail(failure, false);
    }
    // The copy is synced before its name is returned, so a caller may go on to replace the
    // original.
    if (::fsync(target) != 0) fail(errno, false);
    ::close(source);
    if (::close(target) != 0) {
        int saved = errno;
        ::unlink(copy.c_str());
        throw writeError(saved, copy);
    }
    syncFolder(copy.has_parent_path() ? copy.parent_path() : std::filesystem::path("."));
    return copy;
}

// Renames the file to the first free name, numbered as in copyAside, without copying its content.
// Existing files under those names are not overwritten.
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view suffix) {
    const std::string stem = file.string() + "." + std::string(suffix);
    std::filesystem::path aside = stem;
    for (int number = 2;; ++number) {
        if (number > kMostAsideNames) throw writeError(EEXIST, stem);
        // RENAME_NOREPLACE takes the first free name, even against another process at the same time.
        if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0) break;
        if (errno == EINVAL) {
            // A file system without it: a new name made by link(2) is never an existing one.
            if (::link(file.c_str(), aside.c_str()) == 0) {
                ::unlink(file.c_str());
                break;
            }
        }
        // After a failed link, errno is that of link, so a name already taken leads to the next
        // number on this path too.
        if (errno != EEXIST) throw writeError(errno, aside);
        aside = stem + "-" + std::to_string(number);
    }
    syncFolder(aside.has_parent_path() ? aside.parent_path() : std::filesystem::path("."));
    return aside;
}

void writeAll(int descriptor, std::string_view bytes) {
    writeWhole(descriptor, bytes.data(), bytes.size());  // a diagnostic print gives up silently
}

// For callers that need the outcome: 0, or the errno of the failure.
int writeAllChecked(int descriptor, std::string_view bytes) { return writeWhole(descriptor, bytes.data(), bytes.size()); }

void writeFileInPlace(const std::filesystem::path& path, std::string_view bytes) {
    struct stat existing {};
    // stat follows links, so a link to a device counts as the device. Missing and regular files
    // are replaced atomically; a folder goes the same way, where the rename refuses it.
    if (::stat(path.c_str(), &existing) != 0 || S_ISREG(existing.st_mode) || S_ISDIR(existing.st_mode))
        return writeFileAtomically(path, bytes);
    // A FIFO, a terminal or another device: written to as it is, never replaced by a file.
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) throw writeError(errno, path);
    // The result is kept until the descriptor is closed, so a failed write does not leave it open.
    const int failure = writeWhole(descriptor, bytes.data(), bytes.size());
    ::close(descriptor);
    if (failure) throw writeError(failure, path);
}

}  // namespace foundation
