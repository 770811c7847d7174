/*
 * Guards the one logging of the host summary with a flag that the first caller sets under the
 * mutex.
 */
#include "Velomir/Foundation/SystemInfoReporter.hpp"

#include "Velomir/Foundation/AppLogger.hpp"
#include "Velomir/Foundation/SystemInfo.hpp"

namespace velomir {

SystemInfoReporter& SystemInfoReporter::shared() {
    static SystemInfoReporter reporter;
    return reporter;
}

void SystemInfoReporter::logOnce(const AppLogger& logger) {
    {
        std::lock_guard lock(mutex_);
        if (didLog_) return;
        didLog_ = true;
    }
    // Runs after the lock is released, so reading the host files holds nobody up; a second caller
    // may return before the line is written.
    logger.info("Host environment: " + SystemInfo::summary());
}

bool SystemInfoReporter::didLog() const {
    std::lock_guard lock(mutex_);
    return didLog_;
}

void logSystemInfoOnce(const AppLogger& logger) { SystemInfoReporter::shared().logOnce(logger); }

}  // namespace velomir
