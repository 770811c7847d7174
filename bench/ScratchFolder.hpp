#pragma once
// Scratch folders of a benchmark program, all inside one root "<temporary folder>/<prefix>-XXXXXX"
// made on first use. The root goes with everything inside on every road out of the process: at a
// normal end (its static's destructor, also after std::exit), and when the process dies without
// running its clean-up (an exception out of main, SIGINT, SIGTERM, even SIGKILL): a small child
// process started with the root waits on a pipe whose writing end only the benchmark holds, and
// removes the root once that end closes, that is once the benchmark is gone. The child ignores
// the signals a terminal or a job control sends to the whole process group, so Ctrl-C ends the
// benchmark and not its clean-up.
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

namespace detail {

// Starts the child that removes `folder` once this process's end of a pipe closes.
inline void startRemoverFor(const std::string& folder) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
    // Made before the fork: the child may only make calls that are safe after forking a process
    // with threads (async-signal-safe ones), so no allocation there.
    const std::string remover = "/bin/rm", recursive = "-rf", endOfOptions = "--";
    char* const arguments[] = {const_cast<char*>(remover.c_str()), const_cast<char*>(recursive.c_str()),
                               const_cast<char*>(endOfOptions.c_str()), const_cast<char*>(folder.c_str()), nullptr};
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(ends[0]);
        ::close(ends[1]);
        throw std::system_error(error, std::generic_category(), "fork");
    }
    if (child == 0) {
        ::close(ends[1]);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::sigaction(signal, &ignore, nullptr);
        // It holds none of the benchmark's outputs open: a reader of those sees their end when
        // the benchmark ends.
        const int nothing = ::open("/dev/null", O_RDWR);
        for (int descriptor = 0; descriptor < 3; ++descriptor) ::dup2(nothing, descriptor);
        char byte;
        ssize_t got;
        do got = ::read(ends[0], &byte, 1);
        while (got > 0 || (got < 0 && errno == EINTR));
        ::execv(arguments[0], arguments);
        ::_exit(127);
    }
    ::close(ends[0]);
    // ends[1] stays open, unseen by the programs the benchmark runs (close-on-exec), until the
    // process ends.
}

struct Root {
    explicit Root(std::string_view prefix) {
        std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path = pattern;
        try {
            startRemoverFor(pattern);
        } catch (...) {
            std::filesystem::remove_all(path);
            throw;
        }
    }
    ~Root() {
        std::error_code ignored;
        if (::getpid() == owner) std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path path;
    pid_t owner = ::getpid();
};

}  // namespace detail

// A new, empty folder inside the program's root, which is made by the first call with its
// prefix ("bench-mlprogram"); later calls use that root whatever prefix they give. Throws when
// either cannot be made.
inline std::filesystem::path scratchFolder(std::string_view prefix) {
    static const detail::Root root(prefix);
    static std::atomic<unsigned> made{0};
    const auto folder = root.path / std::to_string(made++);
    std::filesystem::create_directory(folder);
    return folder;
}

// A folder of its own inside the program's root (scratchFolder), removed with its contents when
// it goes.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string_view prefix) : path_(scratchFolder(prefix)) {}
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace bench
