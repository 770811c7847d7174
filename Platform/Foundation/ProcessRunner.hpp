#pragma once
// Child processes as a service (argument vectors only, never a shell line), so code that asks a
// system tool (Bluetooth headsets, opening a folder) can be tested with scripted replies. The
// Linux runner is runProcess (posix_spawnp with pipes).
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Foundation/Process.hpp"

namespace foundation {

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    // Blocks until the child ends; throws foundation::Error when it cannot be started.
    virtual ProcessResult run(const std::vector<std::string>& arguments, const ProcessOptions& options = {}) = 0;
};

class SystemProcessRunner final : public ProcessRunner {
public:
    static SystemProcessRunner& shared();
    ProcessResult run(const std::vector<std::string>& arguments, const ProcessOptions& options = {}) override;
};

// Answers by program (arguments[0]) from a script and records every call. A program with no
// script fails to start, as a missing tool would.
class MemoryProcessRunner final : public ProcessRunner {
public:
    using Reply = std::function<ProcessResult(const std::vector<std::string>& arguments, const ProcessOptions& options)>;
    void script(const std::string& program, Reply reply) { replies_[program] = std::move(reply); }
    ProcessResult run(const std::vector<std::string>& arguments, const ProcessOptions& options = {}) override;
    const std::vector<std::vector<std::string>>& calls() const { return calls_; }

private:
    std::map<std::string, Reply> replies_;
    std::vector<std::vector<std::string>> calls_;
};

}  // namespace foundation
