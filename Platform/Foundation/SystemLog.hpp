#pragma once
// The system log: entries with a subsystem, a category and a type. On Linux the sink is
// syslog(3), which the journal collects; tests install an in-memory sink.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace foundation {

enum class SystemLogType { debug, info, defaultType, error, fault };

class SystemLogSink {
public:
    virtual ~SystemLogSink() = default;
    virtual bool isEnabled(const std::string& subsystem, const std::string& category,
                           SystemLogType type) const = 0;
    virtual void write(const std::string& subsystem, const std::string& category,
                       SystemLogType type, const std::string& message) = 0;
};

class SystemLog {
public:
    // The sink in use: syslog unless a test installed another. Thread-safe.
    static std::shared_ptr<SystemLogSink> sink();
    // Installs `sink` (nullptr restores syslog) and returns the previous one.
    static std::shared_ptr<SystemLogSink> setSink(std::shared_ptr<SystemLogSink> sink);
};

// Keeps entries in memory; every type enabled unless listed in `disabledTypes`.
class MemorySystemLog : public SystemLogSink {
public:
    struct Entry {
        std::string subsystem, category;
        SystemLogType type;
        std::string message;
        bool operator==(const Entry&) const = default;
    };
    std::vector<SystemLogType> disabledTypes;

    bool isEnabled(const std::string&, const std::string&, SystemLogType type) const override;
    void write(const std::string& subsystem, const std::string& category, SystemLogType type,
               const std::string& message) override;
    std::vector<Entry> entries() const;

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace foundation
