#pragma once
// Child processes started from an argument vector (never through a shell): run to the end with
// their output captured, or kept running with pipes on their standard input and output.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace foundation {

struct ProcessOptions {
    std::optional<std::string> standardInput;  // written to the child, then closed
    std::optional<std::filesystem::path> workingDirectory;
    std::vector<std::pair<std::string, std::string>> environment;  // added or replaced
    // How long the child may take, in seconds; none when not above 0.
    double timeLimitSeconds = 0;
};

struct ProcessResult {
    int exitStatus = -1;     // the exit status, or -1 when the child was killed by a signal
    int terminationSignal = 0;
    std::string standardOutput;
    std::string standardError;
    bool succeeded() const { return exitStatus == 0; }
};

// arguments[0] is the program: a path, or a name looked up in PATH. Blocks until the child
// ends. Throws foundation::Error when the program cannot be started, and, the child killed
// (SIGKILL) and reaped first, Error (POSIX ETIMEDOUT, "<program> did not finish within <n> s")
// past the time limit and CancellationError when the calling thread's current token is
// cancelled meanwhile (seen within a tenth of a second).
ProcessResult runProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// A running child whose standard input and output stay open pipes; its standard error is this
// process's. The destructor closes both pipes, ends a child still running (SIGKILL) and reaps it.
class ChildProcess {
public:
    // arguments[0] is the program's path; it is not looked up in PATH. Throws foundation::Error
    // when the child cannot be started.
    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int processIdentifier() const { return pid_; }
    // Writes all of `text` to the child's standard input; false when the child closed it.
    bool write(const std::string& text);
    void closeInput();
    // What the child wrote since the last call, without waiting; empty when nothing came.
    std::string readAvailable();
    // The result once the child has ended (status -1 and the signal when it was killed); none
    // while it runs. Does not wait.
    std::optional<ProcessResult> exitResult();

private:
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::optional<ProcessResult> ended_;
};

}  // namespace foundation
