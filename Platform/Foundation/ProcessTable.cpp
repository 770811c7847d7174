/*
 * Looks up a process in two steps: entry() reads its stat text and parseProcessStat() takes the
 * name and parent from it, then the executable link is added if it can be read. A process may end
 * at any moment, so a failed read is an ordinary answer, not an error.
 */
#include "Platform/Foundation/ProcessTable.hpp"

#include <charconv>
#include <fstream>
#include <sstream>
#include <system_error>

namespace foundation {

SystemProcessTable& SystemProcessTable::shared() {
    static SystemProcessTable table;
    return table;
}

std::optional<ProcessEntry> parseProcessStat(std::string_view text) {
    size_t open = text.find(" (");
    size_t close = text.rfind(')');
    // The name starts at open + 2. In "99 () S 5 99" both that and close are 4, which gives an
    // empty name and is accepted.
    if (open == std::string_view::npos || close == std::string_view::npos || close < open + 2) return std::nullopt;
    // After the name: a blank, the state letter, a blank, the parent's id.
    std::string_view rest = text.substr(close + 1);
    if (rest.size() < 5 || rest[0] != ' ' || rest[2] != ' ') return std::nullopt;
    rest.remove_prefix(3);
    int32_t parent = 0;
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), parent);
    // Parsing "12z" stops at the "z", and "-4" is a number but no process id; both are refused.
    if (error != std::errc() || parent < 0 || (end != rest.data() + rest.size() && *end != ' ')) return std::nullopt;
    ProcessEntry entry;
    entry.parentIdentifier = parent;
    entry.commandName = std::string(text.substr(open + 2, close - open - 2));
    return entry;
}

std::optional<ProcessEntry> SystemProcessTable::entry(int32_t processIdentifier) const {
    if (processIdentifier <= 0) return std::nullopt;
    const std::filesystem::path folder = "/proc/" + std::to_string(processIdentifier);
    std::ifstream file(folder / "stat");
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    auto entry = parseProcessStat(text.str());
    if (!entry) return std::nullopt;
    std::error_code error;
    auto executable = std::filesystem::read_symlink(folder / "exe", error);
    // Without a readable link the parent and name are still returned, and executable stays unset.
    if (!error) entry->executable = executable;
    return entry;
}

std::optional<ProcessEntry> MemoryProcessTable::entry(int32_t processIdentifier) const {
    auto found = entries.find(processIdentifier);
    return found == entries.end() ? std::nullopt : std::optional<ProcessEntry>(found->second);
}

}  // namespace foundation
