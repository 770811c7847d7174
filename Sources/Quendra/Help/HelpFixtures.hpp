#pragma once
// For tests: log check results and findings made by hand, and a settings snapshot where nothing
// is wrong.
#include "Sources/Quendra/Help/LiveSettings.hpp"
#include "Sources/Quendra/LogCheck/LogCheck.hpp"

#include <string>
#include <vector>

namespace quendra::testing::help {

inline LogCheck::Finding finding(std::string id, std::vector<std::string> stamps = {"2026-11-05T10:00:00Z"}) {
    LogCheck::Finding f;
    f.id = std::move(id);
    f.name = "name of " + f.id;
    f.title = "title of " + f.id;
    f.certainty = "certain";
    f.why = "why of " + f.id;
    f.steps = {"one", "two", "three", "four"};
    int64_t n = 1;
    for (const std::string& stamp : stamps) f.evidence.push_back({n++, "[" + stamp + "] line of " + f.id});
    f.count = f.weekCount = static_cast<int64_t>(stamps.size());
    return f;
}

// A result whose last run ends at `lastStamp`.
inline LogCheck::Result result(std::vector<LogCheck::Finding> findings, std::string lastStamp = "2026-11-05T12:00:00Z") {
    LogCheck::Result r;
    r.verdict = findings.empty() ? "none" : "found";
    r.findings = std::move(findings);
    r.lastRun = LogCheck::Run{"2026-11-05T09:00:00Z", std::nullopt, {{1, "[" + lastStamp + "] last line"}}};
    return r;
}

inline LiveSettings allFine() {
    LiveSettings live;
    live.powerListening = true;
    live.wakePhrase = "power";
    live.mic = "AirPods Pro";
    live.accessibility = true;
    live.model = LiveSettings::Model::ready;
    live.playSounds = true;
    return live;
}

}  // namespace quendra::testing::help
