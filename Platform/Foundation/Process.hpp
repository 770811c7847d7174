#pragma once
// Child processes started from an argument vector (never through a shell), with their output
// captured.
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
};

struct ProcessResult {
    int exitStatus = -1;     // the exit status, or -1 when the child was killed by a signal
    int terminationSignal = 0;
    std::string standardOutput;
    std::string standardError;
    bool succeeded() const { return exitStatus == 0; }
};

// arguments[0] is the program: a path, or a name looked up in PATH. Blocks until the child
// ends. Throws foundation::Error when the program cannot be started.
ProcessResult runProcess(const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

}  // namespace foundation
