// Extracting a release archive with libarchive, member by member, refusing anything that could
// write outside the work folder or bring in something an install never holds.
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"

#include "Sources/Quendra/Updates/RollbackLog.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>

namespace quendra::PreviousVersionInstaller {
namespace fs = std::filesystem;
using PreviousVersion::FailureKind;

namespace {

using Reader = std::unique_ptr<archive, decltype(&archive_read_free)>;
using Writer = std::unique_ptr<archive, decltype(&archive_write_free)>;

// Splits a refusal in two: the exact reason goes to the log, while the user gets only the sentence
// of the kind. As it never returns, callers carry on below it without an else.
[[noreturn]] void refuse(const std::string& line, FailureKind kind) {
    rollbackLog("check failed: " + line);
    throw PreviousVersion::failure(kind);
}

// A member's name: relative, no "..", no empty name.
bool safeName(const fs::path& name) {
    if (name.empty() || name.is_absolute()) return false;
    // Compares whole path components, so "a..b" passes. Names arrive normalised:
    // "Quendra/../../escaped" has become "../escaped" and still fails on its first part.
    for (const auto& part : name)
        if (part == "..") return false;
    return true;
}

// Why the member may not be extracted, or "" when it may.
std::string refusal(archive_entry* entry, const fs::path& name) {
    if (!safeName(name)) return "the member \"" + name.string() + "\" would land outside the folder";
    // Has to be asked apart from the file type, because a hard link can carry the type of a
    // regular file and would pass the switch below.
    if (archive_entry_hardlink(entry)) return "the member " + name.string() + " is a hard link";
    const mode_t mode = archive_entry_mode(entry);
    if (mode & (S_ISUID | S_ISGID)) return "the member " + name.string() + " is set-id";
    switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
    case AE_IFDIR: return "";
    case AE_IFLNK: {
        const char* target = archive_entry_symlink(entry);
        if (!target) return "the link " + name.string() + " has no target";
        // A link's target counts from the folder that holds the link. For "Quendra/lib/out" with
        // target "../../escaped" this gives "escaped", which has no ".." left; only the comparison
        // of first components ("escaped" against "Quendra") refuses it.
        fs::path resolved = (name.parent_path() / target).lexically_normal();
        // safeName comes before the dereference of begin() because it also rules out an empty
        // path.
        if (fs::path(target).is_absolute() || !safeName(resolved) || *resolved.begin() != *name.begin())
            return "the link " + name.string() + " leaves the tree";
        return "";
    }
    default: return "the member " + name.string() + " is a device, pipe or socket";
    }
}

std::string errorText(archive* handle) {
    // libarchive returns null when the handle has no error text, and a std::string must not be
    // built from null.
    const char* text = archive_error_string(handle);
    return text ? text : "?";
}

}  // namespace

void extractArchive(const fs::path& archivePath, const fs::path& into) {
    // Both handles are freed by their deleters, also when refuse throws half-way through a member.
    Reader reader{archive_read_new(), &archive_read_free};
    Writer writer{archive_write_disk_new(), &archive_write_free};
    if (!reader || !writer) refuse("couldn't open the archive (no memory)", FailureKind::cannotOpen);
    // Only gzip and tar are enabled, so a file in another format, such as a web page saved under
    // the archive's name, ends as cannotOpen.
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // PERM applies the modes stored in the archive whatever the umask, so an executable keeps
    // 0755. The two SECURE flags make libarchive itself refuse to write through a symbolic link or
    // a path with "..", behind the checks in refusal.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_TIME |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NODOTDOT);
    if (archive_read_open_filename(reader.get(), archivePath.c_str(), 65536) != ARCHIVE_OK)
        refuse("couldn't open the archive (" + errorText(reader.get()) + ")",
               FailureKind::cannotOpen);
    archive_entry* entry = nullptr;
    int status;
    // Any status but ARCHIVE_OK ends the loop, a warning included; after it only ARCHIVE_EOF
    // counts as a complete archive.
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const char* rawName = archive_entry_pathname(entry);
        // Normalising turns "./Quendra/bin" into "Quendra/bin". A missing name becomes the empty
        // path, which safeName refuses.
        const fs::path name = fs::path(rawName ? rawName : "").lexically_normal();
        // Must come before archive_write_header, which creates the member on disk. Members already
        // extracted stay behind for the caller to remove.
        if (auto why = refusal(entry, name); !why.empty()) refuse(why, FailureKind::notGenuine);
        // Only the member's own path is moved under the target folder; the target of a symbolic
        // link stays as stored, relative to the link.
        archive_entry_set_pathname(entry, (into / name).c_str());
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            refuse("couldn't extract " + name.string() + " (" + errorText(writer.get()) + ")",
                   FailureKind::cannotOpen);
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        int read;
        while ((read = archive_read_data_block(reader.get(), &block, &size, &offset)) == ARCHIVE_OK)
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                refuse("couldn't extract " + name.string(), FailureKind::cannotOpen);
        // A member is complete only if its data ended with ARCHIVE_EOF; a truncated archive stops
        // the inner loop with another status and is refused here.
        if (read != ARCHIVE_EOF || archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            refuse("couldn't extract " + name.string(), FailureKind::cannotOpen);
    }
    if (status != ARCHIVE_EOF)
        refuse("couldn't read the archive (" + errorText(reader.get()) + ")",
               FailureKind::cannotOpen);
    // Closing carries out the work libarchive puts off to the end, such as the final modes and
    // times of folders.
    archive_write_close(writer.get());
    rollbackLog("archive extracted");
}

}  // namespace quendra::PreviousVersionInstaller
