#pragma once
// Other processes of the machine by process id: the parent, the short command name and the
// executable. The Linux version reads /proc/<pid>/stat and the /proc/<pid>/exe link (only the
// user's own processes give their executable); MemoryProcessTable answers what a test set.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

struct ProcessEntry {
    int32_t parentIdentifier = 0;
    std::string commandName;  // the kernel's short name (at most 15 bytes on Linux)
    std::optional<std::filesystem::path> executable;
    bool operator==(const ProcessEntry&) const = default;
};

class ProcessTable {
public:
    virtual ~ProcessTable() = default;
    // Nothing for an id that is not positive or names no process (any longer).
    virtual std::optional<ProcessEntry> entry(int32_t processIdentifier) const = 0;
};

class SystemProcessTable final : public ProcessTable {
public:
    static SystemProcessTable& shared();
    std::optional<ProcessEntry> entry(int32_t processIdentifier) const override;
};

// The command name and parent of a /proc/<pid>/stat text: "<pid> (<name>) <state> <ppid> ...".
// The name may hold blanks and parentheses, so it ends at the last ")". Nothing when the text
// does not have that shape.
std::optional<ProcessEntry> parseProcessStat(std::string_view statText);

struct MemoryProcessTable final : ProcessTable {
    std::map<int32_t, ProcessEntry> entries;
    std::optional<ProcessEntry> entry(int32_t processIdentifier) const override;
};

}  // namespace foundation
