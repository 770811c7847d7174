#pragma once
// The history suite's run, shared by its blocks: the fixed calendar, the folder, the check lines
// with their printed forms, the red switch and which blocks went red.
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Sources/Quendra/History/History.hpp"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace quendra::SelfTest {

// Values as the check lines print them: whole numbers as digits, true or false, texts as they
// are, lists in square brackets with their texts quoted, a limit change as its case.
std::string printed(int64_t value);
std::string printed(bool value);
std::string printed(const std::string& value);
std::string printed(const History::LimitChange& value);
std::string printed(const std::vector<std::string>& values);
std::string printed(const std::vector<int64_t>& values);
std::string printed(const std::vector<bool>& values);
std::string printed(const std::vector<History::LimitChange>& values);
std::string printed(const std::vector<std::vector<std::string>>& rows);

class HistorySuiteRun {
public:
    explicit HistorySuiteRun(std::filesystem::path folder, bool red);

    const std::filesystem::path& folder() const { return folder_; }
    bool red() const { return red_; }
    const foundation::Calendar& calendar() const { return calendar_; }
    int failures() const { return failures_; }

    // Starts the named block.
    void begin(const std::string& block);
    // The block's sub-folder, made with any missing parents (errors ignored).
    std::filesystem::path subfolder(const std::string& name) const;

    template <typename Value>
    void check(const std::string& name, const Value& got, const Value& want) {
        checkPrinted(name, printed(got), printed(want));
    }
    void check(const std::string& name, const char* got, const char* want) {
        checkPrinted(name, got, want);
    }

    // After the last block, only when red: whether every block went red.
    void printRedReport() const;
    void printSummary() const;

private:
    void checkPrinted(const std::string& name, const std::string& got, const std::string& want);

    std::filesystem::path folder_;
    bool red_;
    foundation::Calendar calendar_;
    std::string block_;
    std::vector<std::string> blocks_;
    std::set<std::string> redBlocks_;
    int failures_ = 0;
};

// A store on the folder whose log drops its messages; no limit keeps everything.
std::unique_ptr<History> makeHistory(const std::filesystem::path& folder, std::optional<int64_t> limit);
// The non-empty lines of the folder's history.jsonl; 0 when it cannot be read.
int64_t historyFileLines(const std::filesystem::path& folder);
// The blocks after "older": migration, append, export.
void runHistoryFileBlocks(HistorySuiteRun& run);

}  // namespace quendra::SelfTest
