#pragma once
// Small helpers for tests that talk to the test hub: a private temporary folder, environment
// variables set for one scope, the system log captured in memory, and the message of a failed call.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"
#include "Platform/Foundation/SystemLog.hpp"

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

namespace testhub {

class TemporaryFolder {
public:
    TemporaryFolder() : path_(testscratch::makeFolder("testhub")) {}
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Sets (a value) or unsets (nothing) variables; restores every one at the end of the scope.
class ScopedEnvironment {
public:
    void set(const std::string& name, std::optional<std::string> value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        apply(name, value);
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) apply(name, value);
    }

private:
    static void apply(const std::string& name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> saved_;
};

class CapturedLog {
public:
    CapturedLog()
        : memory_(std::make_shared<foundation::MemorySystemLog>()),
          previous_(foundation::SystemLog::setSink(memory_)) {}
    ~CapturedLog() { foundation::SystemLog::setSink(previous_); }

    // Messages of one category, in order.
    std::vector<std::string> messages(const std::string& category) const {
        std::vector<std::string> out;
        for (const auto& entry : memory_->entries())
            if (entry.category == category) out.push_back(entry.message);
        return out;
    }

private:
    std::shared_ptr<foundation::MemorySystemLog> memory_;
    std::shared_ptr<foundation::SystemLogSink> previous_;
};

// What `run` throws, or "no error".
inline std::string errorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace testhub
