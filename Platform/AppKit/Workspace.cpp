/*
 * Answers questions about running applications by filtering the list the backend's virtual call
 * returns.
 */
#include "Platform/AppKit/Workspace.hpp"

namespace appkit {

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplication> matching;
    // An application without an identifier is no match, even for an empty string.
    for (auto& app : runningApplications())
        if (app.bundleIdentifier == bundleIdentifier) matching.push_back(app);
    return matching;
}

std::optional<RunningApplication> Workspace::runningApplication(int32_t processIdentifier) const {
    for (auto& app : runningApplications())
        if (app.processIdentifier == processIdentifier) return app;
    return std::nullopt;
}

bool Workspace::showInFileManager(const std::vector<std::filesystem::path>& files) {
    // front() needs an element, hence the test first; "/a/b.wav" opens "/a".
    return !files.empty() && open(files.front().parent_path().string());
}

}  // namespace appkit
