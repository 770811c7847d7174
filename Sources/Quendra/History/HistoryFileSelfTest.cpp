// The history suite's blocks on the file and the exports: the one-time copy of the older
// history.json, appends that leave the file's bytes alone (also after a line cut short), and
// what the plain-text and CSV exports hold and leave out.
#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/History/HistoryExport.hpp"
#include "Sources/Quendra/History/HistorySelfTest.hpp"
#include "Sources/Quendra/History/HistorySuiteRun.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <system_error>

namespace quendra::SelfTest {
namespace fs = std::filesystem;

namespace {

// Four dictations in the older layout, newest first: a scored and timed one, a plain one, a
// voice command, and a cancelled one whose app holds a comma and whose text holds quotes and a
// line break; its raw transcript is a marker no export may hold.
constexpr const char* kLegacyFixture = R"([
  {
    "id" : "5A0C1E2D-0000-4000-8000-000000000001",
    "date" : 815835720,
    "app" : "Slack",
    "raw" : "see you at three power send",
    "text" : "See you at three.",
    "command" : false,
    "scores" : {
      "overall" : 0.91,
      "words" : [ { "word" : "zebraquill", "score" : 0.42 } ],
      "level" : -31.5,
      "dictionaryChanged" : false
    },
    "timing" : { "audio" : 3.25, "asr" : 118, "cleanup" : 7, "via" : "rules" }
  },
  {
    "id" : "5A0C1E2D-0000-4000-8000-000000000002",
    "date" : 815834880,
    "app" : "Mail",
    "raw" : "and that's the plan",
    "text" : "And that's the plan.",
    "command" : false
  },
  {
    "id" : "5A0C1E2D-0000-4000-8000-000000000003",
    "date" : 815834000,
    "app" : "Safari",
    "raw" : "power open new tab",
    "text" : "Opened a new tab",
    "command" : true
  },
  {
    "id" : "5A0C1E2D-0000-4000-8000-000000000004",
    "date" : 814971000,
    "app" : "Notes, Inc.",
    "raw" : "rawsecretphrase",
    "text" : "Line one, with \"quotes\"\nline two",
    "command" : false,
    "cancelled" : true
  }
]
)";

// Searched for as plain, case-sensitive substrings, so an entry must not turn up in a correct
// export by chance: "118" does not match the date 2026-11-08 because of the hyphen. The Mail
// dictation's raw transcript is not listed; it differs from the exported text only in its capital
// and full stop.
const std::vector<std::string> kForbidden{"see you at three power send", "rawsecretphrase", "zebraquill", "0.42",
                                          "118", "3.25", "rules", "power open new tab", "Opened a new tab",
                                          "cancelled"};

// Has neither a closing quote nor a line feed, so whatever is appended next meets an unfinished
// last line.
constexpr const char* kCutShortLine = "{\"id\":\"cut sh";

// One bad object gives an empty list; the migration block's first check, which expects four
// dictations, then reports it.
HistoryItems decodeFixture() {
    try {
        HistoryItems items;
        for (const auto& object : nlohmann::json::parse(kLegacyFixture)) items.push_back(HistoryItem::fromJSON(object));
        return items;
    } catch (const std::exception&) {
        return {};
    }
}

// A missing or unreadable file gives an empty string, so a comparison with known content fails as
// a check and does not end the suite with an exception.
std::string readBytes(const fs::path& path) {
    try {
        return foundation::readFileText(path);
    } catch (const std::exception&) {
        return {};
    }
}

// A failed write is ignored here and shows in the checks that read the file back.
void writeBytes(const fs::path& path, const std::string& bytes) {
    try {
        foundation::writeFileAtomically(path, bytes);
    } catch (const std::exception&) {
    }
}

std::string compactJSON(const HistoryItems& items) {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    writer.beginArray();
    for (const auto& item : items) item.writeJSON(writer);
    writer.endArray();
    return writer.finish();
}

// The list as one JSON array with its keys sorted, so equal dictations give equal texts.
std::string sortedJSON(const HistoryItems& items) {
    try {
        return nlohmann::json::parse(compactJSON(items)).dump();
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<std::string> ids(const HistoryItems& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id.uuidString());
    return out;
}

std::vector<std::string> apps(const HistoryItems& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.app);
    return out;
}

// Gives fewer than `count` texts when the list is shorter; a check then fails on the difference
// without reading past the end.
std::vector<std::string> firstTexts(const HistoryItems& items, size_t count) {
    auto texts = historyTexts(items);
    if (texts.size() > count) texts.resize(count);
    return texts;
}

// Opens three stores on one folder in turn, each standing for a restart: the first copies the
// older file, the second must find the copy and adds a dictation, and the third must find both and
// then deletes one. Each step builds on the files the last one left, so the order matters.
void migrationBlock(HistorySuiteRun& run, const HistoryItems& fixture) {
    run.begin("migration");
    run.check("the fixture reads", static_cast<int64_t>(fixture.size()), int64_t{4});
    const fs::path folder = run.subfolder("migration");
    const HistoryFile file(folder);
    // Has to be in place before the first store opens, because the older file is read only while
    // history.jsonl is missing.
    writeBytes(file.legacyURL, kLegacyFixture);
    {
        auto store = makeHistory(folder, 1000);
        // The checks below read the folder directly, so pending writes have to be finished first.
        store->waitForWrites();
        run.check("identical items after the copy", sortedJSON(store->items()), sortedJSON(fixture));
        run.check("history.jsonl has one line per dictation", historyFileLines(folder), int64_t{4});
        run.check("history.json is left exactly as it was", readBytes(file.legacyURL) == kLegacyFixture, true);
    }
    // In a red run every line is put in the file twice, as a repeated copy would leave it, so that
    // the next check has something to catch.
    if (run.red()) {
        const std::string lines = readBytes(file.url);
        writeBytes(file.url, lines + lines);
    }
    auto second = makeHistory(folder, 1000);
    run.check("a second load doesn't copy again", ids(second->items()), ids(fixture));
    second->append(historyItem(7));
    second->waitForWrites();
    auto third = makeHistory(folder, 1000);
    // Read through a third store, so d7 must have come from the file and not from the second
    // store's memory.
    run.check("a new dictation goes on top of the copied ones", firstTexts(third->items(), 2),
              std::vector<std::string>{"d7", "See you at three."});
    run.check("history.json still unchanged", readBytes(file.legacyURL) == kLegacyFixture, true);
    // Index 0 is d7, so this deletes the newest copied dictation. Five dictations become four, and
    // the deletion must take history.json with it, hence the expected 4 and 0.
    if (third->items().size() > 1) third->deleteItem(third->items()[1].id);
    third->waitForWrites();
    // With an error code, exists reports a failure as false and does not throw.
    std::error_code error;
    run.check("delete removes it and the backup",
              std::vector<int64_t>{static_cast<int64_t>(third->items().size()), fs::exists(file.legacyURL, error) ? 1 : 0},
              std::vector<int64_t>{4, 0});
    // The backup is gone by now, so the answer has to come from history.jsonl.
    run.check("Settings' first-launch check sees it", file.hasDictations(), true);
    run.check("an empty folder has nothing (control)", HistoryFile(run.subfolder("empty")).hasDictations(), false);
}

// Checks that an append only adds bytes at the end, first on a file of 1,000 dictations and then
// on one whose last line was cut short.
void appendBlock(HistorySuiteRun& run) {
    run.begin("append");
    const fs::path folder = run.subfolder("append");
    const HistoryFile file(folder);
    HistoryItems thousand;
    // Counts down because write takes the newest first: d999 leads the list and d0 ends it.
    for (int n = 999; n >= 0; --n) thousand.push_back(historyItem(n));
    try {
        file.write(thousand);
    } catch (const std::exception&) {
    }
    {
        auto store = makeHistory(folder, 1000);
        // Taken after the store has loaded and before the append, so the comparison covers the
        // append alone.
        const std::string oldBytes = readBytes(file.url);
        const HistoryItem newest = historyItem(1000);
        // Stays 0 when the item cannot be encoded, and the growth check then fails for any file
        // that did grow.
        int64_t lineLength = 0;
        try {
            lineLength = static_cast<int64_t>(HistoryFile::encodeLine(newest).size());
        } catch (const std::exception&) {
        }
        // A red run replaces the lines with one indented JSON array, which changes the file from
        // its first bytes and breaks both the prefix and the growth check.
        if (run.red()) {
            HistoryItems items = store->items();
            items.push_front(newest);
            foundation::JSONWriter writer(foundation::JSONWriter::Layout::pretty);
            writer.beginArray();
            for (const auto& item : items) item.writeJSON(writer);
            writer.endArray();
            writeBytes(file.url, writer.finish());
        } else {
            store->append(newest);
        }
        store->waitForWrites();
        const std::string newBytes = readBytes(file.url);
        // Compares only the first oldBytes.size() bytes; a file that became shorter compares
        // unequal too.
        run.check("what was there is still there, byte for byte", newBytes.compare(0, oldBytes.size(), oldBytes) == 0,
                  true);
        run.check("it grew by one line", static_cast<int64_t>(newBytes.size()) - static_cast<int64_t>(oldBytes.size()),
                  lineLength);
        // The file now has 1,001 dictations but the list must stay at 1,000, with d1000 in front.
        // The prefix check above shows that the oldest line was still left in the file.
        run.check("at 1,000 History still shows 1,000, newest first",
                  std::vector<std::string>{std::to_string(store->items().size()),
                                           store->items().empty() ? "-" : store->items().front().text},
                  std::vector<std::string>{"1000", "d1000"});
    }
    run.check("a reload shows the newest 1,000", firstTexts(makeHistory(folder, 1000)->items(), 2),
              std::vector<std::string>{"d1000", "d999"});
    {
        // Written past the store, straight to the end of the file, to leave what an interrupted
        // append would.
        std::ofstream out(file.url, std::ios::binary | std::ios::app);
        if (out) out << kCutShortLine;
    }
    {
        auto store = makeHistory(folder, std::nullopt);
        store->append(historyItem(2000));
        store->waitForWrites();
    }
    // The new dictation must start on a line of its own. Joined to the unfinished text it would
    // not parse, and d2000 would be missing from the top.
    run.check("after a cut-short line: every whole dictation, then the new one",
              firstTexts(makeHistory(folder, std::nullopt)->items(), 3),
              std::vector<std::string>{"d2000", "d1000", "d999"});
}

// Checks which dictations each range selects and what the two formats print. Selection and
// formatting are separate calls, so the list selected for Range::all is reused for the text, CSV
// and leak checks.
void exportBlock(HistorySuiteRun& run, const HistoryItems& fixture) {
    run.begin("export");
    using HistoryExport::Format;
    using HistoryExport::Range;
    // A fixed zone makes the expected times hold on any machine: 815835720 seconds after the start
    // of 2001 is 13:02 on 8 November 2026 in UTC.
    const auto utc = foundation::TimeZone::utc();
    const foundation::Date now = historyBaseDate();
    const HistoryItems exported = HistoryExport::items(fixture, Range::all, {}, now, run.calendar());
    run.check("All leaves out the command", apps(exported), std::vector<std::string>{"Slack", "Mail", "Notes, Inc."});
    // The bound keeps the end iterator inside the list when fewer than two dictations were
    // selected.
    HistoryItems firstTwo(exported.begin(), exported.begin() + std::min<size_t>(2, exported.size()));
    run.check("the text, as the mockup", HistoryExport::text(firstTwo, utc),
              std::string("Quendra dictations (2)\n\n8 Nov 2026, 1:02 pm \u00B7 Slack\nSee you at three.\n\n"
                          "8 Nov 2026, 12:48 pm \u00B7 Mail\nAnd that's the plan.\n"));

    std::string csv;
    // A red run joins the fields without quoting, so the comma in "Notes, Inc." splits that field
    // in two and the rows no longer match.
    if (run.red()) {
        csv = "date,app,text";
        for (const auto& item : exported) csv += "\r\n" + HistoryExport::csvDate(item.date, utc) + "," + item.app + "," + item.text;
    } else {
        csv = HistoryExport::data(exported, Format::csv, utc);
    }
    // Drops the UTF-8 byte order mark if there is one; otherwise it would become part of the first
    // header and "date" would not match.
    if (csv.compare(0, 3, "\xEF\xBB\xBF") == 0) csv.erase(0, 3);
    run.check("CSV reads back: a comma, a quote and a line break survive", readCSV(csv),
              std::vector<std::vector<std::string>>{{"date", "app", "text"},
                                                    {"2026-11-08 13:02", "Slack", "See you at three."},
                                                    {"2026-11-08 12:48", "Mail", "And that's the plan."},
                                                    {"2026-10-29 12:50", "Notes, Inc.", "Line one, with \"quotes\"\nline two"}});

    std::vector<std::vector<std::string>> leaked;
    std::vector<bool> hasText;
    for (Format format : {Format::text, Format::csv}) {
        // In a red run the dictations' full JSON stands in for the export. It holds the raw
        // transcripts, scores and timing, so the search below must find some of them.
        const std::string bytes = run.red() ? compactJSON(exported) : HistoryExport::data(exported, format, utc);
        std::vector<std::string> found;
        for (const auto& forbidden : kForbidden)
            if (bytes.find(forbidden) != std::string::npos) found.push_back(forbidden);
        // One list is added per format, so the expected value is two empty lists, and a failure
        // shows which format leaked what.
        leaked.push_back(found);
        // An empty export would pass the search for forbidden texts; this catches it.
        hasText.push_back(bytes.find("See you at three.") != std::string::npos);
    }
    run.check("no raw transcript, scores, timing or commands in either format", leaked,
              std::vector<std::vector<std::string>>{{}, {}});
    run.check("the text itself is there (control)", hasText, std::vector<bool>{true, true});
    // The Notes dictation is dated 864,720 seconds before the Slack one, which is ten days and
    // twelve minutes: outside seven days but within thirty.
    run.check("Last 7 days leaves out the 10-day-old one",
              apps(HistoryExport::items(fixture, Range::last7Days, {}, now, run.calendar())),
              std::vector<std::string>{"Slack", "Mail"});
    run.check("Last 30 days has it",
              static_cast<int64_t>(HistoryExport::items(fixture, Range::last30Days, {}, now, run.calendar()).size()),
              int64_t{3});
    // The matches are the voice command and the cancelled dictation, so a search result that is a
    // command must still be dropped. The size test avoids indexing a fixture that did not decode.
    HistoryItems matches;
    if (fixture.size() == 4) matches = {fixture[2], fixture[3]};
    run.check("search results, still without the command",
              apps(HistoryExport::items(fixture, Range::search, matches, now, foundation::Calendar::current())),
              std::vector<std::string>{"Notes, Inc."});
}

}  // namespace

// Reads one character at a time and tracks only whether it is inside quotes. There, commas and
// line breaks are text; outside, they end a field or a row. The field "a ""b""" with its outer
// quotes reads as a "b": each doubled quote gives one, and the single one at the end closes the
// field. Empty text gives no rows.
std::vector<std::vector<std::string>> readCSV(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoting = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoting) {
            // Tested before the lone quote, or the first of a pair would end the quoted part. The
            // bound lets a quote that is the text's last character count as a closing one.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoting = false;
            } else {
                field += c;
            }
        } else if (c == ',') {
            row.push_back(std::move(field));
            // A string that was moved from has no specified content, so it is cleared before the
            // next field is built in it.
            field.clear();
        } else if (c == '\n') {
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else if (c == '"') {
            // Carriage returns outside quotes are dropped by the next branch, so CRLF and a bare
            // line feed both end a row; inside quotes they are kept.
            quoting = true;
        } else if (c != '\r') {
            field += c;
        }
    }
    // Adds a last row that has no line break after it. When the text ends in a line break both are
    // empty, and no blank row is added.
    if (!field.empty() || !row.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The fixture is decoded once and shared by the migration and export blocks; the append block
// builds its own dictations in its own folder.
void runHistoryFileBlocks(HistorySuiteRun& run) {
    const HistoryItems fixture = decodeFixture();
    migrationBlock(run, fixture);
    appendBlock(run);
    exportBlock(run, fixture);
}

}  // namespace quendra::SelfTest
