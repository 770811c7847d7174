#pragma once
// For tests: the package's log lines of one category, collected while the capture lives; the
// previous sink and minimum level come back when it ends.
#include "Platform/Foundation/SystemLog.hpp"
#include "Velomir/Foundation/AppLogger.hpp"

#include <memory>
#include <string>
#include <vector>

namespace velomir::testing {

// Collects the package's log lines of one category while it lives.
class LogCapture {
public:
    explicit LogCapture(std::string category) : category_(std::move(category)) {
        previousLevel_ = AppLogger::minimumLevel();
        AppLogger::setMinimumLevel(AppLogger::Level::debug);
        previous_ = foundation::SystemLog::setSink(memory_);
    }
    ~LogCapture() {
        foundation::SystemLog::setSink(previous_);
        AppLogger::setMinimumLevel(previousLevel_);
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<std::string> messages() const {
        std::vector<std::string> lines;
        for (const auto& entry : memory_->entries())
            if (entry.category == category_) lines.push_back(entry.message);
        return lines;
    }
    // The lines of the category written at `type` (a warning is SystemLogType::error).
    std::vector<std::string> messages(foundation::SystemLogType type) const {
        std::vector<std::string> lines;
        for (const auto& entry : memory_->entries())
            if (entry.category == category_ && entry.type == type) lines.push_back(entry.message);
        return lines;
    }

private:
    std::string category_;
    std::shared_ptr<foundation::MemorySystemLog> memory_ = std::make_shared<foundation::MemorySystemLog>();
    std::shared_ptr<foundation::SystemLogSink> previous_;
    AppLogger::Level previousLevel_;
};

}  // namespace velomir::testing
