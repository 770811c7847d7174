#include "Platform/AppKit/Workspace.hpp"

namespace appkit {

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplication> matching;
    for (auto& app : runningApplications())
        if (app.bundleIdentifier == bundleIdentifier) matching.push_back(app);
    return matching;
}

std::optional<RunningApplication> Workspace::runningApplication(int32_t processIdentifier) const {
    for (auto& app : runningApplications())
        if (app.processIdentifier == processIdentifier) return app;
    return std::nullopt;
}

}  // namespace appkit
