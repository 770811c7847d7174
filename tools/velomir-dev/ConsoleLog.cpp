/*
 * Sends the package's lower log lines to the console in place of the system log.
 * showPackageLogOnConsole sets the logger's level, turns its console mirror on and installs a
 * ConsoleSink. The sink passes each entry's type through levelBelowWarnings, both to say whether
 * it is enabled and to write it. The logger's minimum level doubles as the record of debug mode,
 * which packageDebugLinesShown reads back.
 */
#include "tools/velomir-dev/ConsoleLog.hpp"

#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <memory>
#include <optional>

namespace velomirdev {
namespace {

using velomir::AppLogger;

// The package's level of a system log entry below the warnings, which the package shows itself.
std::optional<AppLogger::Level> levelBelowWarnings(foundation::SystemLogType type) {
    switch (type) {
    case foundation::SystemLogType::debug: return AppLogger::Level::debug;
    case foundation::SystemLogType::info: return AppLogger::Level::info;
    case foundation::SystemLogType::defaultType: return AppLogger::Level::notice;
    case foundation::SystemLogType::error:
    // No level means the sink stays silent: the mirror already shows these entries, and they would
    // otherwise appear twice.
    case foundation::SystemLogType::fault: return std::nullopt;
    }
    return std::nullopt;
}

class ConsoleSink final : public foundation::SystemLogSink {
public:
    explicit ConsoleSink(bool withDebugLines) : withDebugLines_(withDebugLines) {}
    bool isEnabled(const std::string&, const std::string&, foundation::SystemLogType type) const override {
        const auto level = levelBelowWarnings(type);
        return level && (withDebugLines_ || *level != AppLogger::Level::debug);
    }
    void write(const std::string&, const std::string& category, foundation::SystemLogType type,
               const std::string& message) override {
        // Only the level is tested again here; leaving out debug lines is up to isEnabled.
        if (const auto level = levelBelowWarnings(type)) console_.write(*level, category, message);
    }

private:
    bool withDebugLines_;
    velomir::LogConsole console_;
};

}  // namespace

bool packageDebugLinesShown() { return AppLogger::minimumLevel() == AppLogger::Level::debug; }

void showPackageLogOnConsole(bool withDebugLines) {
    AppLogger::setMinimumLevel(withDebugLines ? AppLogger::Level::debug : AppLogger::Level::info);
    AppLogger::setMirrorsToConsole(true);
    foundation::SystemLog::setSink(std::make_shared<ConsoleSink>(withDebugLines));
}

}  // namespace velomirdev
