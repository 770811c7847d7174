/*
 * Holds the process-wide log sink and two implementations: one that hands entries to syslog and
 * one that keeps them in memory. The installed sink sits behind a mutex and is handed out as a
 * shared pointer, so it can be swapped while other threads are logging.
 */
#include "Platform/Foundation/SystemLog.hpp"

#include <algorithm>
#include <syslog.h>

namespace foundation {
namespace {

// syslog(3): the journal (or a syslog daemon) collects the entries. The subsystem and category
// lead the message, since syslog has only one identity per process.
class SyslogSink : public SystemLogSink {
public:
    bool isEnabled(const std::string&, const std::string&, SystemLogType) const override {
        return true;
    }
    void write(const std::string& subsystem, const std::string& category, SystemLogType type,
               const std::string& message) override {
        int priority = LOG_NOTICE;
        switch (type) {
        case SystemLogType::debug: priority = LOG_DEBUG; break;
        case SystemLogType::info: priority = LOG_INFO; break;
        case SystemLogType::defaultType: priority = LOG_NOTICE; break;
        case SystemLogType::error: priority = LOG_ERR; break;
        case SystemLogType::fault: priority = LOG_CRIT; break;
        }
        ::syslog(LOG_USER | priority, "[%s:%s] %s", subsystem.c_str(), category.c_str(),
                 message.c_str());
    }
};

std::mutex sinkMutex;
// Callers hold sinkMutex, since the reference returned gives direct access to the shared pointer.
std::shared_ptr<SystemLogSink>& installedSink() {
    static std::shared_ptr<SystemLogSink> sink = std::make_shared<SyslogSink>();
    return sink;
}

}  // namespace

std::shared_ptr<SystemLogSink> SystemLog::sink() {
    std::lock_guard lock(sinkMutex);
    // Returns a copy, which keeps the sink alive for a caller still writing to it after another
    // thread installs a new one.
    return installedSink();
}

std::shared_ptr<SystemLogSink> SystemLog::setSink(std::shared_ptr<SystemLogSink> sink) {
    std::lock_guard lock(sinkMutex);
    auto previous = installedSink();
    // Null brings back a syslog sink, so the installed pointer is never null.
    installedSink() = sink ? std::move(sink) : std::make_shared<SyslogSink>();
    return previous;
}

bool MemorySystemLog::isEnabled(const std::string&, const std::string&, SystemLogType type) const {
    std::lock_guard lock(mutex_);
    // Types are enabled unless listed; subsystem and category play no part.
    return std::find(disabledTypes.begin(), disabledTypes.end(), type) == disabledTypes.end();
}

void MemorySystemLog::write(const std::string& subsystem, const std::string& category,
                            SystemLogType type, const std::string& message) {
    std::lock_guard lock(mutex_);
    // Stores the entry without consulting disabledTypes.
    entries_.push_back({subsystem, category, type, message});
}

std::vector<MemorySystemLog::Entry> MemorySystemLog::entries() const {
    std::lock_guard lock(mutex_);
    // Copied under the lock, so the caller's list stays unchanged as writes go on.
    return entries_;
}

}  // namespace foundation
