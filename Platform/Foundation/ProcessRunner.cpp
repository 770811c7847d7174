/*
 * Passes commands on to runProcess, or, in the memory version, to scripted functions looked up by
 * program name.
 */
#include "Platform/Foundation/ProcessRunner.hpp"

#include <cerrno>

#include "Platform/Foundation/Error.hpp"

namespace foundation {

SystemProcessRunner& SystemProcessRunner::shared() {
    static SystemProcessRunner runner;
    return runner;
}

ProcessResult SystemProcessRunner::run(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    return runProcess(arguments, options);
}

ProcessResult MemoryProcessRunner::run(const std::vector<std::string>& arguments, const ProcessOptions& options) {
    // Recorded before the lookup, so calls() also holds the calls that then throw.
    calls_.push_back(arguments);
    // front() on an empty vector is undefined, so an empty command goes straight to the not-found
    // case.
    auto found = arguments.empty() ? replies_.end() : replies_.find(arguments.front());
    if (found == replies_.end())
        throw Error::posix(ENOENT, "cannot start " + (arguments.empty() ? std::string("(nothing)") : arguments.front()));
    return found->second(arguments, options);
}

}  // namespace foundation
