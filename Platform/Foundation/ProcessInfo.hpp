#pragma once
// What the process knows of itself: its executable, the bundle texts compiled in, environment,
// CPU time and memory. The Linux version reads /proc/self/exe, /proc/self/status (VmRSS, VmHWM),
// getrusage and the environment; MemoryProcessInfo returns what a test set.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

struct BundleInfo {
    std::string identifier;    // on Linux the desktop-file id
    std::string shortVersion;  // e.g. "0.1.0"; "dev" when not compiled in
    std::string buildNumber;   // "dev" when not compiled in
};

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    virtual int32_t processIdentifier() const = 0;
    virtual std::filesystem::path executablePath() const = 0;
    virtual BundleInfo bundle() const = 0;
    virtual std::optional<std::string> environment(const std::string& name) const = 0;
    virtual double cpuSeconds() const = 0;  // user plus system time so far
    virtual uint64_t residentBytes() const = 0;
    virtual uint64_t peakResidentBytes() const = 0;
};

class SystemProcessInfo final : public ProcessInfo {
public:
    static SystemProcessInfo& shared();
    int32_t processIdentifier() const override;
    std::filesystem::path executablePath() const override;
    BundleInfo bundle() const override;
    std::optional<std::string> environment(const std::string& name) const override;
    double cpuSeconds() const override;
    uint64_t residentBytes() const override;
    uint64_t peakResidentBytes() const override;
};

// The value of a "VmRSS:"-style line of /proc/<pid>/status in bytes; 0 when absent.
uint64_t statusFieldBytes(const std::string& statusText, const std::string& field);

struct MemoryProcessInfo final : ProcessInfo {
    int32_t pid = 4242;
    std::filesystem::path executable = "/usr/bin/quendra";
    BundleInfo bundleInfo{"app.quendra.Quendra", "1.0", "100"};
    std::map<std::string, std::string> variables;
    double cpu = 0;
    uint64_t resident = 0, peakResident = 0;

    int32_t processIdentifier() const override { return pid; }
    std::filesystem::path executablePath() const override { return executable; }
    BundleInfo bundle() const override { return bundleInfo; }
    std::optional<std::string> environment(const std::string& name) const override;
    double cpuSeconds() const override { return cpu; }
    uint64_t residentBytes() const override { return resident; }
    uint64_t peakResidentBytes() const override { return peakResident; }
};

}  // namespace foundation
