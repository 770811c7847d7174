/*
 * Starts children with posix_spawn and talks to them over pipes. runProcess feeds input and
 * collects both outputs in one poll loop, then waits for the exit, checking cancellation and the
 * time limit in both phases. ChildProcess instead keeps its two pipe ends open between calls and
 * leaves the pace to its caller. Both turn the wait status into a result through resultOf, and
 * both ignore SIGPIPE while writing, so a closed pipe shows up as a write error.
 */
#include "Platform/Foundation/Process.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"

#include <chrono>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace foundation {
namespace {

// Owns both ends, with -1 marking a closed one. closeEnd can therefore be repeated, and the
// destructor closes whatever is left when an exception leaves the function.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // Close-on-exec drops the original descriptors in the child; the copies made by dup2 do
        // not carry the flag. Otherwise the child would hold the write end of its own input and
        // never see it end.
        if (::pipe2(fds, O_CLOEXEC) != 0) throw Error::posix(errno, "pipe");
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int end) {
        if (fds[end] >= 0) ::close(fds[end]);
        fds[end] = -1;
    }
};

// Goes through a map so an option replaces an inherited variable instead of appearing beside it:
// PATH=/bin with the option PATH=/opt gives the single entry PATH=/opt.
std::vector<std::string> mergedEnvironment(const ProcessOptions& options) {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        // Splits at the first equals sign, so A=b=c becomes the name A with the value b=c.
        auto equals = text.find('=');
        if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : options.environment) values[name] = value;
    std::vector<std::string> result;
    for (const auto& [name, value] : values) result.push_back(name + "=" + value);
    return result;
}

// The exit status or the terminating signal of a child that ended with `status`.
ProcessResult resultOf(int status) {
    ProcessResult result;
    // A child that exits with 3 gives status 3 and signal 0; one ended by SIGKILL gives status -1
    // and signal 9.
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.exitStatus = -1;
        result.terminationSignal = WTERMSIG(status);
    }
    return result;
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    if (arguments.empty()) throw Error(kPOSIXErrorDomain, EINVAL, "No program to run.");
    Pipe input, output, errors;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errors.fds[1], STDERR_FILENO);
    if (options.workingDirectory)
        posix_spawn_file_actions_addchdir_np(&actions, options.workingDirectory->c_str());

    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // Held in a local because envp points into these strings, which must last until the spawn call
    // returns.
    auto environment = mergedEnvironment(options);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = -1;
    int spawnResult = ::posix_spawnp(&child, arguments[0].c_str(), &actions, nullptr, argv.data(),
                                     envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawnResult != 0) throw Error::posix(spawnResult, "Could not start " + arguments[0]);

    // The parent must drop its copies of the child's ends: while it held a write end of output or
    // errors, reading them would never reach the end.
    input.closeEnd(0);
    output.closeEnd(1);
    errors.closeEnd(1);

    ProcessResult result;
    std::string toWrite = options.standardInput.value_or("");
    size_t written = 0;
    // With no input the child sees end of file at once. Otherwise the pipe is non-blocking, so a
    // large input cannot stall this loop while the child waits for its own output to be read.
    if (toWrite.empty()) input.closeEnd(1);
    else ::fcntl(input.fds[1], F_SETFL, O_NONBLOCK);

    // Ignore SIGPIPE for writes to a child that stopped reading.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);

    // Past the time limit or once the caller is cancelled, the child is killed and reaped.
    const CancellationToken caller = CancellationToken::current();
    const auto started = std::chrono::steady_clock::now();
    // Callers throw right after this, so it also restores the SIGPIPE action. The wait can block
    // because SIGKILL cannot be caught or ignored.
    const auto stopChild = [&] {
        ::kill(child, SIGKILL);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        ::sigaction(SIGPIPE, &previous, nullptr);
    };
    constexpr int kCancellationCheckMilliseconds = 100;

    // The milliseconds to wait before looking again; throws once the child must stop.
    const auto checkedWait = [&] {
        if (caller.isCancelled()) {
            stopChild();
            throw CancellationError();
        }
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (options.timeLimitSeconds > 0 && elapsed >= options.timeLimitSeconds) {
            stopChild();
            // The limit is rounded up for the message: 1.5 seconds reads as 2 s.
            throw Error::posix(ETIMEDOUT, arguments[0] + " did not finish within " +
                                              std::to_string(static_cast<long long>(std::ceil(options.timeLimitSeconds))) + " s");
        }
        int wait = kCancellationCheckMilliseconds;
        // The wait is cut to what is left of the limit: with 2 s allowed and 1.9375 s gone, 62.5
        // ms truncates to 62 and becomes 63. The added one keeps the wait from reaching 0 and
        // spinning just before the deadline.
        if (options.timeLimitSeconds > 0)
            wait = std::min(wait, 1 + static_cast<int>((options.timeLimitSeconds - elapsed) * 1000));
        return wait;
    };

    char block[65536];
    // All three pipes are served together, because a child blocked on a full error pipe would
    // never finish its output. Each pipe leaves the loop when its end here is closed.
    while (output.fds[0] >= 0 || errors.fds[0] >= 0 || input.fds[1] >= 0) {
        const int wait = checkedWait();
        pollfd polls[3];
        int count = 0;
        // Closed pipes are left out of the array, so positions shift: once output is closed,
        // errors moves to index 0. An index of -1 means the pipe is not polled this round.
        int outIndex = -1, errIndex = -1, inIndex = -1;
        if (output.fds[0] >= 0) { outIndex = count; polls[count++] = {output.fds[0], POLLIN, 0}; }
        if (errors.fds[0] >= 0) { errIndex = count; polls[count++] = {errors.fds[0], POLLIN, 0}; }
        if (input.fds[1] >= 0) { inIndex = count; polls[count++] = {input.fds[1], POLLOUT, 0}; }
        if (::poll(polls, static_cast<nfds_t>(count), wait) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        auto drain = [&](int index, Pipe& pipe, std::string& into) {
            // A hang-up counts as readiness, since the end of output may be reported without
            // POLLIN; the read then returns 0 and the end is closed. One block is read per round,
            // and anything left makes the next poll return at once.
            if (index < 0 || !(polls[index].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = ::read(pipe.fds[0], block, sizeof block);
            if (got > 0) into.append(block, static_cast<size_t>(got));
            else if (got == 0 || errno != EINTR) pipe.closeEnd(0);
        };
        drain(outIndex, output, result.standardOutput);
        drain(errIndex, errors, result.standardError);
        if (inIndex >= 0 && (polls[inIndex].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t sent = ::write(input.fds[1], toWrite.data() + written, toWrite.size() - written);
            if (sent > 0) written += static_cast<size_t>(sent);
            // The child stopped reading: the rest of the input is given up by marking it written,
            // which makes the next line close the pipe. This is not reported as an error.
            if (sent < 0 && errno != EAGAIN && errno != EINTR) written = toWrite.size();
            if (written >= toWrite.size()) input.closeEnd(1);
        }
    }
    // A child may close its pipes and still run: it is waited for under the same limits.
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, so the limits are checked again between short
        // sleeps.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno != EINTR)) break;
        if (ended == 0) {
            checkedWait();
            ::usleep(1000);
        }
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    // Only the two status fields are copied over, because result already holds the captured
    // output.
    const ProcessResult ended = resultOf(status);
    result.exitStatus = ended.exitStatus;
    result.terminationSignal = ended.terminationSignal;
    return result;
}


// Sets up only input and output, so standard error is inherited, and passes this process's
// environment on unchanged.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    if (arguments.empty()) throw Error(kPOSIXErrorDomain, EINVAL, "No program to run.");
    Pipe input, output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.fds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.fds[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    int spawnResult = ::posix_spawn(&child, arguments[0].c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnResult != 0) throw Error::posix(spawnResult, "Could not start " + arguments[0]);
    pid_ = child;
    input.closeEnd(0);
    output.closeEnd(1);
    // Swapping puts the member's initial -1 into the local Pipe, whose destructor then leaves the
    // kept end open.
    std::swap(input_, input.fds[1]);
    std::swap(output_, output.fds[0]);
    ::fcntl(output_, F_SETFL, ::fcntl(output_, F_GETFL) | O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    closeInput();
    if (output_ >= 0) ::close(output_);
    // Asked first because a reaped child's pid may already belong to another process, which must
    // not be killed.
    if (!exitResult()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    }
}

bool ChildProcess::write(const std::string& text) {
    if (input_ < 0) return false;
    // A child that stopped reading must not end this process with SIGPIPE.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &previous);
    size_t written = 0;
    // A pipe may take only part of the text, so writing resumes after the bytes already sent. The
    // input end is blocking, so this can wait until the child reads.
    while (written < text.size()) {
        ssize_t sent = ::write(input_, text.data() + written, text.size() - written);
        if (sent > 0) written += static_cast<size_t>(sent);
        else if (sent < 0 && errno == EINTR) continue;
        else break;
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    return written == text.size();
}

void ChildProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

std::string ChildProcess::readAvailable() {
    std::string got;
    char block[4096];
    while (output_ >= 0) {
        // The descriptor is non-blocking: an empty pipe gives an error instead of a wait and ends
        // the loop with output_ still open. After end of file output_ is -1, and later calls
        // return an empty string.
        ssize_t count = ::read(output_, block, sizeof block);
        if (count > 0) {
            got.append(block, static_cast<size_t>(count));
        } else if (count < 0 && errno == EINTR) {
            continue;
        } else {
            if (count == 0) {  // the child closed its output
                ::close(output_);
                output_ = -1;
            }
            break;
        }
    }
    return got;
}

std::optional<ProcessResult> ChildProcess::exitResult() {
    // The result is kept because a child can be reaped only once; a second waitpid could no longer
    // report its status.
    if (ended_) return ended_;
    int status = 0;
    pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) ended_ = resultOf(status);
    return ended_;
}

}  // namespace foundation
