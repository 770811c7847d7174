/*
 * Checks whole-file reads, atomic and in-place writes, appends, sweeps of stale copies, and
 * copying or renaming aside against the real file system, then folder lookup from environment
 * variables and UUID text. The file tests share a fixture that names a separate folder for each
 * test and deletes it afterwards. They mostly set the scene with writeFileAtomically and look at
 * the outcome with readFileText, so a break in either one shows in many tests. Two tests fork;
 * their child ends with _exit, so it does not run on into the parent's remaining tests, and
 * reports through its exit status or a pipe.
 */
#include "Platform/Foundation/FileIO.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/MappedData.hpp"
#include "Platform/Foundation/UUID.hpp"

#include <gtest/gtest.h>
#include <csignal>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace foundation {
namespace {

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only names the folder. The first atomic write creates it as a missing parent; a test
        // that starts with mkfifo or a symbolic link has to call create_directories itself.
        folder = std::filesystem::temp_directory_path() / ("fileio-" + UUID().uuidString());
    }
    // remove_all deletes symbolic links without following them, so links to /dev/zero made by the
    // tests are harmless here, and a folder that was never created is no error.
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder;
};

TEST_F(FileIOTest, AtomicWriteReplacesWholeAndLeavesNoTemporaryFile) {
    auto file = folder / "nested" / "data.json";
    // Looks the file up by name on each call, because a rewrite renames a new file into place. The
    // mask drops the file type bits and keeps the permissions.
    auto mode = [&] {
        struct stat info{};
        EXPECT_EQ(::stat(file.c_str(), &info), 0);
        return info.st_mode & 0777;
    };
    writeFileAtomically(file, std::string_view("first"), 0600);
    EXPECT_EQ(mode(), 0600u);  // a new file gets the mode asked for
    ::chmod(file.c_str(), 0640);
    // Asks for 0600 again although the file now has 0640, so the check below can tell a kept mode
    // from an applied one.
    writeFileAtomically(file, std::string_view("second"), 0600);
    EXPECT_EQ(readFileText(file), "second");
    EXPECT_EQ(mode(), 0640u);  // a rewrite keeps the mode the file had
    // One entry means data.json alone; a temporary file left by either write would make it two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A link is followed through a chain (relative and absolute, into another folder): the final
// target is replaced, every link stays, and a dangling link gets its target created.
TEST_F(FileIOTest, AtomicWriteThroughLinksReplacesTheTargetAndKeepsTheLinks) {
    std::filesystem::create_directories(folder / "elsewhere");
    const auto target = folder / "elsewhere" / "notes.txt";
    writeFileAtomically(target, std::string_view("old"));
    // A relative target counts from the folder that holds the link, not from the working folder of
    // the process.
    std::filesystem::create_symlink("elsewhere/notes.txt", folder / "near");  // relative
    std::filesystem::create_symlink(folder / "near", folder / "far");          // absolute, to a link
    // Resolves far to near to elsewhere/notes.txt. Renaming over either link instead would leave
    // notes.txt with "old" and turn that link into a regular file.
    writeFileAtomically(folder / "far", std::string_view("new"));
    EXPECT_EQ(readFileText(target), "new");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "near"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "far"));

    std::filesystem::create_symlink("missing.txt", folder / "dangling");
    writeFileAtomically(folder / "dangling", std::string_view("made"));
    EXPECT_EQ(readFileText(folder / "missing.txt"), "made");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "dangling"));

    // Two links that name each other have no final target, so the write has to end in an Error
    // instead of following them forever.
    std::filesystem::create_symlink("loop-b", folder / "loop-a");
    std::filesystem::create_symlink("loop-a", folder / "loop-b");
    EXPECT_THROW(writeFileAtomically(folder / "loop-a", std::string_view("x")), Error);
}

// A device named as the file is written to, never replaced by a regular file.
TEST_F(FileIOTest, InPlaceWritesGoIntoADeviceAndReplaceRegularFiles) {
    EXPECT_NO_THROW(writeFileInPlace("/dev/null", "discarded"));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
    // Linux fails every write to /dev/full with ENOSPC, which shows that an error from a direct
    // write reaches the caller.
    EXPECT_THROW(writeFileInPlace("/dev/full", "no room"), Error);
    writeFileInPlace(folder / "plain.txt", "text");
    EXPECT_EQ(readFileText(folder / "plain.txt"), "text");
}

TEST_F(FileIOTest, AppendLineKeepsACutLineOnItsOwn) {
    struct Case { std::string before, after; };
    // An empty file and one ending in a line feed get just the line; "cut" first gets a line feed,
    // giving "cut\nnew\n".
    const std::vector<Case> cases{{"", "new\n"}, {"old\n", "old\nnew\n"}, {"cut", "cut\nnew\n"}};
    auto file = folder / "lines.jsonl";
    for (const auto& c : cases) {
        writeFileAtomically(file, std::string_view(c.before));
        // The caller supplies the line's own line feed; appendLine adds only the one that may be
        // needed before it.
        appendLine(file, "new\n");
        EXPECT_EQ(readFileText(file), c.after) << c.before;
    }
    EXPECT_THROW(appendLine(folder / "missing.jsonl", "x\n"), Error);
    EXPECT_THROW(appendLine(folder, "x\n"), Error);  // a folder is not a file of lines
}

// A write cut short part way (here by a file size limit, as a full disk cuts it) takes the file
// back to its length: no fragment of the line stays for later readers and rewrites to keep.
TEST_F(FileIOTest, AnAppendThatFailsLeavesNoPartOfTheLine) {
    auto file = folder / "history.jsonl";
    const std::string before = "{\"text\":\"kept\"}\n";
    writeFileAtomically(file, std::string_view(before));
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and the test runner keeps its own.
    pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // `before` is 16 bytes, so the limit is 26: ten bytes of the new line fit and the rest
        // fails with EFBIG. Without ignoring SIGXFSZ the signal would end the child before it
        // could see that errno.
        const rlimit limit{before.size() + 10, before.size() + 10};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // Exit status 0 means the expected EFBIG, 1 that nothing was thrown, 2 another error.
        try {
            appendLine(file, "{\"text\":\"dictated words that do not fit\"}\n");
            ::_exit(1);
        } catch (const Error& error) {
            ::_exit(error.underlying() && error.underlying()->code() == EFBIG ? 0 : 2);
        }
    }
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readFileText(file), before);
}

// Copies a killed write left behind go once they are a minute old; a write under way elsewhere
// (a young copy), other names and anything that is not a plain file stay.
TEST_F(FileIOTest, StaleCopiesOfAtomicWritesAreSweptAway) {
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    // Two minutes is past the one-minute limit, with room for a slow run.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(2);
    // Ages the file after writing it, since the write itself gives it a fresh time. Writing
    // through writeFileAtomically does not disturb the other samples: it sweeps only copies of the
    // exact name being written.
    auto make = [&](const std::string& name, bool stale) {
        writeFileAtomically(folder / name, std::string_view("copy"));
        if (stale) fs::last_write_time(folder / name, old);
    };
    make("defaults.json.tmp-AbC123", true);
    make("defaults.json.tmp-Young1", false);
    make("words.json.tmp-Old123", true);
    make("defaults.json.tmp-seven77", true);  // not mkstemp's six characters
    make("notes.tmp-", true);
    // Well named and old enough to be swept, so only its being a folder keeps it.
    fs::create_directories(folder / "folder.tmp-ABCDEF");
    fs::last_write_time(folder / "folder.tmp-ABCDEF", old);
    // The link's target is aged too: a sweep that followed the link would see an old regular file
    // and remove the link.
    make("target", true);
    fs::create_symlink("target", folder / "link.tmp-ABCDEF");

    writeFileAtomically(folder / "defaults.json", std::string_view("{}"));  // sweeps its own copies
    EXPECT_FALSE(fs::exists(folder / "defaults.json.tmp-AbC123"));
    EXPECT_TRUE(fs::exists(folder / "words.json.tmp-Old123"));
    // Only words.json.tmp-Old123 still qualifies, as the write above already took the old copy of
    // defaults.json.
    EXPECT_EQ(removeStaleTemporaryFiles(folder), 1u);  // the launch sweep: every name
    EXPECT_FALSE(fs::exists(folder / "words.json.tmp-Old123"));
    // symlink_status looks at each name itself, so the link counts as kept on its own account and
    // not through its target.
    for (const char* kept : {"defaults.json.tmp-Young1", "defaults.json.tmp-seven77", "notes.tmp-",
                             "folder.tmp-ABCDEF", "link.tmp-ABCDEF", "target", "defaults.json"})
        EXPECT_TRUE(fs::exists(fs::symlink_status(folder / kept))) << kept;
    EXPECT_EQ(removeStaleTemporaryFiles(folder / "missing"), 0u);
}

TEST_F(FileIOTest, FailuresCarryDomainCodeAndPath) {
    try {
        readFileBytes(folder / "missing");
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.is(kCocoaErrorDomain, CocoaErrorCode::fileReadNoSuchFile));
        EXPECT_EQ(error.filePath(), folder / "missing");
        // Stops the test here when there is no underlying error, because the next line
        // dereferences it.
        ASSERT_TRUE(error.underlying());
        EXPECT_EQ(error.underlying()->domain(), kPOSIXErrorDomain);
    }
    // A folder where the file should go: the rename fails, the folder and its content stay, and
    // no temporary file is left beside it.
    auto blocked = folder / "blocked";
    // A folder with content cannot be replaced by renaming a file onto it, which makes the last
    // step of the write fail.
    writeFileAtomically(blocked / "inside", std::string_view("kept"));
    EXPECT_THROW(writeFileAtomically(blocked, std::string_view("lost")), Error);
    EXPECT_EQ(readFileText(blocked / "inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(FileIOTest, BoundedReadsTakeOnlyRegularFilesAndNeverWaitOnAPipe) {
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "pipe";
    // Nobody opens the other end, so a reader that opened the pipe in blocking mode would hang the
    // test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder / "zeros.json");
    struct Row {
        std::filesystem::path path;
        std::string message;
    };
    // Messages name the path as the caller gave it: the link shows up as zeros.json, though what
    // is examined is the device behind it.
    const Row rows[] = {
        {"/dev/zero", "Not a regular file: /dev/zero is a character device"},
        {folder / "zeros.json", "Not a regular file: " + (folder / "zeros.json").string() + " is a character device"},
        {fifo, "Not a regular file: " + fifo.string() + " is a pipe"},
        {folder, "Not a file: " + folder.string()},
    };
    // The bounded reads, the check alone, a mapping and a copy aside refuse alike.
    const std::function<void(const std::filesystem::path&)> readers[] = {
        [](const std::filesystem::path& path) { readFileBytes(path, 1 << 20); },
        [](const std::filesystem::path& path) { readFileBytes(path); },
        [](const std::filesystem::path& path) { readFileTail(path, 1 << 20); },
        [](const std::filesystem::path& path) { checkRegularFile(path); },
        [](const std::filesystem::path& path) { MappedData::map(path); },
        [](const std::filesystem::path& path) { copyAside(path, "aside"); },
    };
    for (const auto& row : rows) {
        for (const auto& read : readers) {
            try {
                read(row.path);
                ADD_FAILURE() << row.path << " was read";
            } catch (const Error& error) {
                // Compares only the start, so a reader may add details after the shared message.
                EXPECT_EQ(std::string(error.what()).substr(0, row.message.size()), row.message);
            }
        }
    }
    EXPECT_THROW(checkRegularFile(folder / "missing"), Error);
    EXPECT_NO_THROW(checkRegularFile("/proc/self/status"));  // no size told, still a regular file
    // Files in /proc report a size of 0, so the read has to go on to the end of the file and not
    // stop at the reported size.
    EXPECT_FALSE(readFileText("/proc/self/status", 1 << 20).empty());
}

TEST_F(FileIOTest, BoundedReadsRefuseAFileBeforeReadingItAndOneThatNeverEnds) {
    const auto file = folder / "ten.bin";
    writeFileAtomically(file, std::string_view("0123456789"));
    // The bound is inclusive: ten bytes pass with a maximum of 10 and are refused with 9.
    EXPECT_EQ(readFileText(file, 10), "0123456789");
    EXPECT_EQ(readFileBytes(file, 10).size(), 10u);
    try {
        readFileText(file, 9);
        ADD_FAILURE() << "read past the bound";
    } catch (const FileTooLargeError& error) {
        EXPECT_TRUE(error.is(kPOSIXErrorDomain, EFBIG));
        EXPECT_EQ(error.size(), 10u);
        EXPECT_EQ(error.maximum(), 9u);
        EXPECT_EQ(error.filePath(), file);
        EXPECT_EQ(std::string(error.what()), file.string() + " holds 10 bytes, more than 9");
    }
    EXPECT_THROW(readFileText(folder / "missing", 10), Error);
}

TEST_F(FileIOTest, CopyAsideTakesTheFirstFreeNameAndNeverReplacesACopy) {
    auto file = folder / "defaults.json";
    writeFileAtomically(file, std::string_view("first"), 0640);
    EXPECT_EQ(copyAside(file, "unreadable"), folder / "defaults.json.unreadable");
    writeFileAtomically(file, std::string_view("second"));
    EXPECT_EQ(copyAside(file, "unreadable"), folder / "defaults.json.unreadable-2");
    // Takes the third name with a file copyAside did not make; the next copy must skip to "-4".
    writeFileAtomically(folder / "defaults.json.unreadable-3", std::string_view("someone else's"));
    writeFileAtomically(file, std::string_view("third"));
    EXPECT_EQ(copyAside(file, "unreadable"), folder / "defaults.json.unreadable-4");

    EXPECT_EQ(readFileText(folder / "defaults.json.unreadable"), "first");
    EXPECT_EQ(readFileText(folder / "defaults.json.unreadable-2"), "second");
    EXPECT_EQ(readFileText(folder / "defaults.json.unreadable-3"), "someone else's");
    EXPECT_EQ(readFileText(folder / "defaults.json.unreadable-4"), "third");
    struct stat info{};
    ASSERT_EQ(::stat((folder / "defaults.json.unreadable").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);  // as private as the file it copies
}

TEST_F(FileIOTest, ATailReadTakesTheLastBytesOnly) {
    const auto file = folder / "log.txt";
    writeFileAtomically(file, std::string_view("0123456789"));
    // Ten bytes less the four asked for starts the read at offset 6.
    EXPECT_EQ(readFileTail(file, 4), "6789");
    EXPECT_EQ(readFileTail(file, 10), "0123456789");
    EXPECT_EQ(readFileTail(file, 50), "0123456789");
    EXPECT_EQ(readFileTail(file, 0), "");
}

// Whatever is in the file's place moves, itself and never what a link names, to a free name.
TEST_F(FileIOTest, MoveAsideRenamesAnythingToTheFirstFreeNameAndNeverReplacesOne) {
    namespace fs = std::filesystem;
    const auto file = folder / "history.jsonl";
    writeFileAtomically(folder / "history.jsonl.unreadable", std::string_view("an earlier one"));
    const std::function<void()> makers[] = {
        [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
        [&] { fs::create_directories(file / "inside"); },
        [&] { fs::create_symlink("/dev/zero", file); },
    };
    // Starts at 2 because the plain ".unreadable" name is taken above. The three makers use up -2
    // to -4, leaving 5 for the loop that fills the rest.
    int number = 2;
    for (const auto& make : makers) {
        make();
        // Taken before the move and without following links, so the third case must still be a
        // link afterwards, not a character device.
        const auto status = fs::symlink_status(file);
        const auto aside = moveAside(file, "unreadable");
        EXPECT_EQ(aside, folder / ("history.jsonl.unreadable-" + std::to_string(number++)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
        EXPECT_EQ(fs::symlink_status(aside).type(), status.type());
    }
    EXPECT_EQ(readFileText(folder / "history.jsonl.unreadable"), "an earlier one");
    EXPECT_TRUE(fs::exists("/dev/zero"));

    // With every name taken, nothing moves.
    for (; number <= kMostAsideNames; ++number)
        writeFileAtomically(folder / ("history.jsonl.unreadable-" + std::to_string(number)), std::string_view(""));
    writeFileAtomically(file, std::string_view("kept"));
    try {
        moveAside(file, "unreadable");
        ADD_FAILURE() << "moved with every name taken";
    } catch (const Error& error) {
        // The errno may sit in the underlying error or in the error itself; either is accepted.
        EXPECT_EQ(error.underlying() ? error.underlying()->code() : error.code(), EEXIST);
    }
    EXPECT_EQ(readFileText(file), "kept");
    EXPECT_THROW(moveAside(folder / "missing", "unreadable"), Error);
}

TEST_F(FileIOTest, CopyAsideThatFailsLeavesNothingBehind) {
    std::filesystem::create_directories(folder / "folder.json");
    EXPECT_THROW(copyAside(folder / "missing.json", "unreadable"), Error);
    EXPECT_THROW(copyAside(folder / "folder.json", "unreadable"), Error);  // opens, cannot be read
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(Folders, FollowXDGVariablesAndHome) {
    setenv("HOME", "/home/tester", 1);
    setenv("XDG_DATA_HOME", "/data", 1);
    unsetenv("XDG_STATE_HOME");
    // A relative value is treated as unset, so caches() falls back to .cache below HOME.
    setenv("XDG_CACHE_HOME", "relative/ignored", 1);
    setenv("TMPDIR", "/scratch", 1);
    EXPECT_EQ(Folders::applicationSupport(), "/data");
    EXPECT_EQ(Folders::logs(), "/home/tester/.local/state");
    EXPECT_EQ(Folders::caches(), "/home/tester/.cache");
    EXPECT_EQ(Folders::temporary(), "/scratch");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CACHE_HOME");
    unsetenv("TMPDIR");
    EXPECT_EQ(Folders::applicationSupport(), "/home/tester/.local/share");
    EXPECT_EQ(Folders::temporary(), "/tmp");
    setenv("HOME", "relative/home", 1);
    EXPECT_EQ(Folders::applicationSupport(), "");  // no data folder rather than one below the working folder
}

TEST(UUIDText, UpperCaseVersion4AndRoundTrip) {
    UUID id;
    std::string text = id.uuidString();
    // 32 hexadecimal digits and four hyphens. The version digit opens the third group, at index 8
    // + 1 + 4 + 1 = 14.
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');
    EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
    EXPECT_EQ(UUID::fromString(text), id);
    std::string lower = text;
    for (auto& c : lower) c = static_cast<char>(std::tolower(c));
    EXPECT_EQ(UUID::fromString(lower), id);
    // Without its first digit the text has 35 characters, and parsing yields no value instead of
    // throwing.
    EXPECT_FALSE(UUID::fromString(text.substr(1)).has_value());
    EXPECT_NE(UUID(), id);
}

// A child made by fork() draws other ids than its parent, whose next ids it would otherwise repeat.
TEST(UUIDText, AForkedChildDrawsOtherIdsThanItsParent) {
    (void)UUID();  // the generator, if any, is set up before the fork
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string ids;
        for (int i = 0; i < 4; ++i) ids += UUID().uuidString();
        // Four ids make 144 bytes, which fit in the pipe's buffer, so the child can finish before
        // the parent reads.
        const bool written = ::write(pipe[1], ids.data(), ids.size()) == ssize_t(ids.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    std::set<std::string> parents;
    for (int i = 0; i < 4; ++i) parents.insert(UUID().uuidString());
    char buffer[4 * 36];
    size_t got = 0;
    // A read may return fewer bytes than asked for, hence the loop. The parent has closed its own
    // write end by now; otherwise a child that died early would leave this waiting for an end of
    // file that never comes.
    for (ssize_t n; got < sizeof buffer && (n = ::read(pipe[0], buffer + got, sizeof buffer - got)) > 0;) got += size_t(n);
    ::close(pipe[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ensures the whole buffer is filled before it is cut into ids at offsets 0, 36, 72 and 108.
    ASSERT_EQ(got, sizeof buffer);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(parents.contains(std::string(buffer + 36 * i, 36))) << "the child repeated its parent's id";
}

}  // namespace
}  // namespace foundation
