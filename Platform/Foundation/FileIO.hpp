#pragma once
// Whole-file reads and atomic writes (temporary file in the same folder, fsync, rename).
#include "Platform/Foundation/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

// A bounded read refused: kPOSIXErrorDomain, EFBIG, "<path> holds <size> bytes, more than
// <maximum>". size() is what the file held (more than maximum() when it grew while being read).
class FileTooLargeError : public Error {
public:
    FileTooLargeError(const std::filesystem::path& path, std::uintmax_t size, std::uintmax_t maximum);
    std::uintmax_t size() const noexcept { return size_; }
    std::uintmax_t maximum() const noexcept { return maximum_; }

private:
    std::uintmax_t size_, maximum_;
};

// The whole file when it is a regular file holding at most `maximumBytes`, for files from outside
// (downloads, the user's files, model files): a pipe, device or socket is refused without waiting
// on it (as checkRegularFile says), the size is checked before a byte is read, and a file that
// grows past the bound while being read is refused too. Throws FileTooLargeError past it, else
// as the reads above.
// Throws foundation::Error (kCocoaErrorDomain, fileReadNoSuchFile when missing).
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path, std::uintmax_t maximumBytes);
std::string readFileText(const std::filesystem::path& path, std::uintmax_t maximumBytes);

// The bound of the reads without one: small files this program wrote itself (markers, settings,
// manifests) and what tests read back. A format that may hold more names its own bound.
inline constexpr std::uintmax_t kSmallFileMaximumBytes = 64u << 20;
std::vector<uint8_t> readFileBytes(const std::filesystem::path& path);
std::string readFileText(const std::filesystem::path& path);

// The last `maximumBytes` of a regular file (the whole file when it holds no more), read as the
// bounded reads above read: for logs, whose newest lines are what matters. Throws as they do.
std::string readFileTail(const std::filesystem::path& path, std::uintmax_t maximumBytes);

// Throws foundation::Error unless `path` names a regular file (links followed): "Not a file:
// <path>" (EISDIR) for a folder, "Not a regular file: <path> is a pipe" (kPOSIXErrorDomain,
// EINVAL) for a pipe, device or socket, "Cannot open <path>" with the errno when it cannot be
// opened. A pipe is examined without waiting for a writer.
void checkRegularFile(const std::filesystem::path& path);
// The same over a file already open (`path` names it in the messages); for a reader that opens
// the file itself, non-blocking, so it examines what it opened instead of a name that may change.
void checkRegularFile(int descriptor, const std::filesystem::path& path);

// Creates missing parent folders. A new file gets `mode` (default: 0666 less the user's umask); a
// file that already exists keeps its own mode, so a rewrite never widens or narrows who may read
// it. A symbolic link is followed: its target is replaced and the link stays. The folder is
// synced after the rename, so the new name survives a crash. Throws foundation::Error; on
// failure the old file, if any, is left untouched.
void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                         int mode = -1);
void writeFileAtomically(const std::filesystem::path& path, std::string_view text, int mode = -1);

// Removes what atomic writes cut short (a killed process) left in `folder`: regular files named
// "<name>.tmp-XXXXXX" (as writeFileAtomically makes them) last changed more than a minute ago,
// so a write still under way elsewhere keeps its file. With `name`, only that file's. Returns
// how many it removed; never throws. writeFileAtomically sweeps its own file's before it writes.
size_t removeStaleTemporaryFiles(const std::filesystem::path& folder, std::string_view name = {});

// Appends `line` to the end of an existing file of lines. When the file is not empty and does
// not end with a line feed (a line cut short by an interrupted write), a line feed goes first,
// so the cut line stays on a line of its own. The bytes are on disk (fdatasync) when it returns.
// Throws foundation::Error; a missing file fails. A write that fails cuts the file back to the
// length it had, so no part of the line stays.
void appendLine(const std::filesystem::path& path, std::string_view line);

// Appends `bytes` with one write on an O_APPEND descriptor, so writers in other processes never
// split or overwrite one another's entries. A missing file is created (with its folders) with
// `mode` less the user's umask; a file that exists but cannot be opened (or a pipe no one reads)
// is never replaced, and the bytes are dropped. Never throws.
void appendCreatingIfMissing(const std::filesystem::path& path, std::string_view bytes, int mode = 0666);

// Copies `file` beside itself as "<file>.<suffix>", or "<file>.<suffix>-2", "-3"... when that name
// is taken, so no earlier copy is ever replaced; returns the copy's path. The copy has the
// file's permission bits and is on disk when this returns. Throws foundation::Error (the file
// cannot be read, or no copy can be written there); a failed copy leaves nothing behind. Only a
// regular file is copied: a pipe or device is refused without waiting on it (see moveAside).
std::filesystem::path copyAside(const std::filesystem::path& file, std::string_view suffix);
// Renames `file` (whatever it is: a file too large to copy, a pipe, a folder, a link) to the first
// free name of those copyAside takes, up to "-<kMostAsideNames>", never replacing one; returns the
// new path. Nothing is read. Throws foundation::Error when it cannot be renamed, or when all
// those names are taken (EEXIST).
inline constexpr int kMostAsideNames = 100;
std::filesystem::path moveAside(const std::filesystem::path& file, std::string_view suffix);

// Writes `bytes`, what a save of `file` could not write, beside it as
// "<file>.unsaved-<seconds since 1970>.json", readable by the user alone; returns its path.
// Throws foundation::Error.
std::filesystem::path writeUnsavedCopy(const std::filesystem::path& file, std::string_view bytes);

// Writes all of `bytes` to an open descriptor (standard output, standard error), retrying short
// writes; gives up silently when the descriptor fails, as a diagnostic print must.
void writeAll(int descriptor, std::string_view bytes);
// The same for output that must not be lost: returns 0, or the errno of the write that failed.
int writeAllChecked(int descriptor, std::string_view bytes);

// Writes a whole file the user named: a regular file (or a new one) atomically as
// writeFileAtomically does, links followed; an existing FIFO, terminal or other device is
// written to directly and never replaced. Throws foundation::Error.
void writeFileInPlace(const std::filesystem::path& path, std::string_view bytes);

}  // namespace foundation
