/*
 * Runs the history checks without a test framework and reports through print and a bool.
 * historyChecks makes a folder of its own, passes one HistorySuiteRun through the blocks in turn,
 * and removes the folder at the end. A block names itself with begin before its first check,
 * because failures are filed under the current name. In a red run the blocks do something wrong on
 * purpose, and the report names those whose checks did not notice.
 */
#include "Sources/Quendra/History/HistorySelfTest.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/History/HistoryAge.hpp"
#include "Sources/Quendra/History/HistorySuiteRun.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <cstdlib>
#include <system_error>

namespace quendra::SelfTest {
namespace fs = std::filesystem;

namespace {

constexpr double kBaseSeconds = 815835720;  // 2026-11-08 13:02:00 UTC
constexpr double kDay = 86400;

// Makes list output unambiguous and keeps it on one line: a quote or backslash gets a backslash
// before it, and a line feed becomes the two characters \n.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

// Joins the values as [a, b]; an empty list gives []. The caller supplies how one value is
// printed, so nested lists can use it too.
template <typename Values, typename Print>
std::string listed(const Values& values, Print print) {
    std::string out = "[";
    bool first = true;
    for (const auto& value : values) {
        out += (first ? "" : ", ") + print(value);
        first = false;
    }
    return out + "]";
}

// The text of the item at `index`, "-" when there is none.
std::string textAt(const HistoryItems& items, size_t index) {
    return index < items.size() ? items[index].text : "-";
}

void limitBlock(HistorySuiteRun& run) {
    run.begin("limit");
    const fs::path folder = run.subfolder("limit");
    {
        // In a red run the limit of 1000 keeps all 250, so the checks that expect 100 fail as they
        // should.
        auto store = makeHistory(folder, run.red() ? 1000 : 100);
        for (int n = 0; n < 250; ++n) store->append(historyItem(n));
        store->waitForWrites();
        run.check("250 dictations at 100 keep 100", static_cast<int64_t>(store->items().size()), int64_t{100});
        // Appending 0 to 249 and keeping 100 leaves 249 down to 150. An empty store gives "-"
        // instead of reading past the end.
        run.check("the newest first, the oldest kept is d150",
                  std::vector<std::string>{textAt(store->items(), 0),
                                           store->items().empty() ? "-" : store->items().back().text},
                  std::vector<std::string>{"d249", "d150"});
    }
    // The first store ended with the scope above, so this one knows only what is on disk.
    auto reload = makeHistory(folder, 100);
    std::vector<std::string> newest100;
    for (int n = 249; n >= 150; --n) newest100.push_back(std::string("d").append(std::to_string(n)));
    run.check("after a reload: the same 100", historyTexts(reload->items()), newest100);
    reload->waitForWrites();
    // 149 is fewer than the 250 appended but more than the 100 kept: the file may run past the
    // limit for a while, and opening it does not compact it.
    run.check("the file is compacted, not left to grow", historyFileLines(folder), int64_t{149});
    reload->setLimit(1000);
    reload->waitForWrites();
    // A new store with room for 1000 would show the dropped lines if they were still in the file,
    // so this checks the compaction by its effect.
    run.check("raising it to 1,000 keeps the same 100", static_cast<int64_t>(makeHistory(folder, 1000)->items().size()),
              int64_t{100});

    MemoryStore defaults;
    SideFiles files(run.folder());
    Settings settings(defaults, files, [] { return false; });
    run.check("1,000 is still the default", settings.historyLimit().value_or(-1), int64_t{1000});
    std::vector<std::string> titles;
    for (auto keep : {HistoryKeep::thousand, HistoryKeep::tenThousand, HistoryKeep::everything, HistoryKeep::custom})
        titles.emplace_back(label(keep));
    run.check("the pop-up's choices", titles,
              std::vector<std::string>{"1,000 dictations", "10,000 dictations", "Everything", "Custom\u2026"});
    settings.historyKeep.set(HistoryKeep::custom);
    std::vector<int64_t> custom;
    // One value below the range, one inside and one above: 40 becomes 100, 5000 stays, and
    // 3,000,000 becomes 1,000,000.
    for (int64_t value : {int64_t{40}, int64_t{5000}, int64_t{3'000'000}}) {
        settings.historyCustomLimit.set(value);
        custom.push_back(settings.historyLimit().value_or(-1));
    }
    run.check("Custom\u2026 is held to 100 to 1,000,000", custom, std::vector<int64_t>{100, 5000, 1000000});
    settings.historyKeep.set(HistoryKeep::everything);
    run.check("Everything keeps everything", !settings.historyLimit().has_value(), true);
}

void confirmBlock(HistorySuiteRun& run) {
    run.begin("confirm");
    // A red run answers apply whatever the numbers, so the checks that expect a question fail.
    const auto change = [&run](int64_t held, std::optional<int64_t> to) {
        return run.red() ? History::LimitChange::apply() : History::limitChange(held, to);
    };
    run.check("3,000 down to 1,000 asks about 2,000", change(3000, 1000), History::LimitChange::confirm(2000));
    run.check("the question, as the mockup", History::deletePrompt(2000),
              std::string("Delete the 2,000 oldest dictations?"));
    run.check("10,000 back to 1,000 holding 4,500", change(4500, 1000), History::LimitChange::confirm(3500));
    // These call limitChange directly and pass in a red run as well; one failed check is enough to
    // turn the block red.
    run.check("no question when nothing goes",
              std::vector<History::LimitChange>{History::limitChange(800, 1000), History::limitChange(1000, 1000),
                                                History::limitChange(4500, std::nullopt)},
              std::vector<History::LimitChange>(3, History::LimitChange::apply()));

    const fs::path folder = run.subfolder("confirm");
    auto store = makeHistory(folder, std::nullopt);
    for (int n = 0; n < 300; ++n) store->append(historyItem(n));
    store->waitForWrites();
    // limitChange is static and sees only numbers, so cancelling simply means that setLimit is not
    // called. The 300 items and 300 lines are the state it would leave.
    run.check("Cancel leaves History as it was",
              std::vector<int64_t>{static_cast<int64_t>(store->items().size()), historyFileLines(folder)},
              std::vector<int64_t>{300, 300});
    store->setLimit(100);
    store->waitForWrites();
    run.check("Delete keeps the newest 100",
              std::vector<int64_t>{static_cast<int64_t>(store->items().size()),
                                   static_cast<int64_t>(makeHistory(folder, 100)->items().size())},
              std::vector<int64_t>{100, 100});
    // Sizes are decimal: 3,800,000 bytes show as 3.8 MB.
    run.check("caption with the size", History::storageCaption(1000, 3'800'000),
              std::string("1,000 dictations, stored only on this computer (3.8 MB)"));
    // 5,000 times 3,800 bytes is 19,000,000, shown as 19 MB.
    run.check("Custom's estimate", History::sizeEstimate(5000, 3800), std::string("5,000 dictations is about 19 MB."));
}

void olderBlock(HistorySuiteRun& run) {
    run.begin("older");
    const foundation::Date base = historyBaseDate();
    run.check("1 week back is 7 days", foundation::iso8601UTC(cutoff(HistoryAge::week, base, run.calendar())),
              foundation::iso8601UTC(base - std::chrono::seconds(604800)));
    const foundation::Date monthBack = cutoff(HistoryAge::month, base, run.calendar());
    // The month is counted on the calendar and keeps the time of day. October has 31 days, so a
    // fixed 30 days would give 9 October.
    run.check("1 month back from 8 Nov is 8 Oct", foundation::iso8601UTC(monthBack), std::string("2026-10-08T13:02:00Z"));

    const fs::path folder = run.subfolder("older");
    auto store = makeHistory(folder, std::nullopt);
    // Appended oldest first, with the age in days as the number, so d40 is 40 days old.
    for (int days : {400, 100, 40, 10, 3, 0})
        store->append(historyItem(days, foundation::dateFromTimeIntervalSinceReferenceDate(kBaseSeconds - days * kDay)));
    store->waitForWrites();
    run.check("it counts before asking", deletePrompt(HistoryAge::month, store->countOlderThan(monthBack)),
              std::string("Delete the 3 dictations older than 1 month?"));
    // Deletes everything instead of the old ones. The rewrite is needed as well, so that the check
    // after the reload also fails.
    if (run.red()) {
        store->setItems({});
        store->rewriteFile(true);
    } else {
        store->deleteOlderThan(monthBack);
    }
    store->waitForWrites();
    const std::vector<std::string> left{"d0", "d3", "d10"};
    run.check("older than 1 month: 40, 100 and 400 days go", historyTexts(store->items()), left);
    run.check("and stay gone after a reload", historyTexts(makeHistory(folder, std::nullopt)->items()), left);
    // The count is passed in as zero, so this checks the wording alone and not the store.
    run.check("nothing that old says so", deletePrompt(HistoryAge::year, 0), std::string("No dictations are older than 1 year."));
}

}  // namespace

std::string printed(int64_t value) { return std::to_string(value); }
std::string printed(bool value) { return value ? "true" : "false"; }
std::string printed(const std::string& value) { return value; }
std::string printed(const History::LimitChange& value) {
    return value.kind == History::LimitChange::Kind::apply ? "apply"
                                                           : "confirm(deleting: " + std::to_string(value.deleting) + ")";
}
// Strings are quoted inside a list but not on their own, so a comma within one text cannot look
// like two entries.
std::string printed(const std::vector<std::string>& values) { return listed(values, quoted); }
std::string printed(const std::vector<int64_t>& values) {
    // The lambda picks the overload; the bare name printed stands for several functions and could
    // not be passed to the template.
    return listed(values, [](int64_t value) { return printed(value); });
}
std::string printed(const std::vector<bool>& values) {
    return listed(values, [](bool value) { return printed(value); });
}
std::string printed(const std::vector<History::LimitChange>& values) {
    return listed(values, [](const History::LimitChange& value) { return printed(value); });
}
std::string printed(const std::vector<std::vector<std::string>>& rows) {
    return listed(rows, [](const std::vector<std::string>& row) { return printed(row); });
}

// Takes the folder as given and does not create it. The calendar is fixed to UTC, so the cutoffs
// do not depend on the zone of the machine.
HistorySuiteRun::HistorySuiteRun(fs::path folder, bool red)
    : folder_(std::move(folder)), red_(red), calendar_(foundation::TimeZone::utc()) {}

void HistorySuiteRun::begin(const std::string& block) {
    block_ = block;
    blocks_.push_back(block);
}

// A folder that already exists is no error, so a block can ask for the same name twice. The path
// is returned even when creating it failed.
fs::path HistorySuiteRun::subfolder(const std::string& name) const {
    std::error_code ignored;
    fs::create_directories(folder_ / name, ignored);
    return folder_ / name;
}

void HistorySuiteRun::checkPrinted(const std::string& name, const std::string& got, const std::string& want) {
    // expectString reports through the counter, so comparing it before and after tells whether
    // this check failed and the block counts as red.
    const int before = failures_;
    expectString("history: " + block_ + ": " + name, got, want, failures_);
    if (failures_ != before) redBlocks_.insert(block_);
}

// Lists blocks in the order they ran. It only prints: a block that stayed green does not add to
// the failures.
void HistorySuiteRun::printRedReport() const {
    std::vector<std::string> stayedGreen;
    for (const auto& block : blocks_)
        if (!redBlocks_.count(block)) stayedGreen.push_back(block);
    const auto joined = [](const std::vector<std::string>& names) {
        std::string out;
        for (const auto& name : names) out += (out.empty() ? "" : ", ") + name;
        return out;
    };
    if (!stayedGreen.empty()) print("FAIL history red: these blocks did not go red: " + joined(stayedGreen) + "\n");
    else print("history red: every block went red (" + joined(blocks_) + ")\n");
}

void HistorySuiteRun::printSummary() const {
    print(failures_ > 0 ? "history: " + std::to_string(failures_) + " failed\n" : "history: all checks passed\n");
}

std::unique_ptr<History> makeHistory(const fs::path& folder, std::optional<int64_t> limit) {
    // The callback does nothing, so whatever the store passes to it is dropped and the checks rely
    // on items and files.
    return std::make_unique<History>(folder, limit, [](const std::string&) {});
}

// Counts lines that are not empty and gives 0 for a file that is missing or cannot be read.
// "a\n\nb" gives 2: the empty line is skipped, and the last one counts without a line feed.
int64_t historyFileLines(const fs::path& folder) {
    std::string text;
    try {
        text = foundation::readFileText(HistoryFile(folder).url);
    } catch (const std::exception&) {
        return 0;
    }
    int64_t lines = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // Treats the end of the text as the end of the last line; start then moves past the size
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        if (end > start) ++lines;
        start = end + 1;
    }
    return lines;
}

foundation::Date historyBaseDate() { return foundation::dateFromTimeIntervalSinceReferenceDate(kBaseSeconds); }

// Without a date, each number is one second later than the one before, so a higher number is a
// newer dictation.
HistoryItem historyItem(int n, std::optional<foundation::Date> date) {
    HistoryItem item;
    item.date = date.value_or(foundation::dateFromTimeIntervalSinceReferenceDate(kBaseSeconds + n));
    item.app = "Notes";
    item.raw = "raw " + std::to_string(n);
    item.text = "d" + std::to_string(n);
    return item;
}

std::vector<std::string> historyTexts(const HistoryItems& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) texts.push_back(item.text);
    return texts;
}

bool historyChecks() {
    const char* redSwitch = std::getenv("QUENDRA_HISTORY_RED");
    // Only the exact value 1 turns the red run on. The pointer is tested first, because building a
    // string from null is undefined.
    const bool red = redSwitch && std::string(redSwitch) == "1";
    const fs::path temporary = foundation::Folders::temporary();
    // The random part of the name keeps runs at the same time apart.
    const fs::path folder = temporary / ("qdr-history-selftest-" + foundation::UUID().uuidString());
    // The folder is removed whole at the end: it must lie inside the temporary folder.
    const std::string parent = temporary.lexically_normal().string();
    const std::string path = folder.lexically_normal().string();
    // An empty parent would be a prefix of any path, so it is refused before the comparison means
    // anything.
    if (parent.empty() || path.compare(0, parent.size(), parent) != 0 || path.find("/..") != std::string::npos) {
        print("FAIL history: temp folder " + folder.string() + "\n");
        return false;
    }
    std::error_code error;
    // create_directory also gives false when the folder already exists. Stopping then means that
    // the removal at the end only concerns a folder made by this run.
    if (!fs::create_directory(folder, error)) {
        print("FAIL history: temp folder " + folder.string() + " could not be made\n");
        return false;
    }
    // Replaces the mode, leaving access to the owner alone.
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);

    HistorySuiteRun run(folder, red);
    limitBlock(run);
    confirmBlock(run);
    olderBlock(run);
    runHistoryFileBlocks(run);
    if (red) run.printRedReport();
    run.printSummary();
    // Runs whether or not checks failed. The stores are local to the blocks above and are gone by
    // now, so they do not write into a folder that is being removed.
    fs::remove_all(folder, error);
    // In a red run failures are what is wanted, yet they still give false here; the report above
    // is what tells whether it went as meant.
    return run.failures() == 0;
}

}  // namespace quendra::SelfTest
