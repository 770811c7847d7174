/*
 * Turns a chosen part of the history into the contents of a saved file. items picks by range and
 * leaves out voice commands; data lays a list out through text or csv. These write every item they
 * are given, so the picking must come first.
 */
#include "Sources/Quendra/History/HistoryExport.hpp"

#include "Platform/Foundation/Calendar/Calendar.hpp"
#include "Platform/Foundation/Calendar/DateFormat.hpp"
#include "Sources/Quendra/History/History.hpp"

namespace quendra::HistoryExport {
namespace {

std::string csvField(const std::string& value) {
    bool formula = !value.empty() && std::string_view("=+-@").find(value.front()) != std::string_view::npos;
    // Added before the test for quoting, so the apostrophe ends up inside the quotes: =1,2 becomes
    // "'=1,2".
    std::string cell = formula ? "'" + value : value;
    if (cell.find_first_of(",\"\n\r") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (char c : cell) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

HistoryItems items(const HistoryItems& all, Range range, const HistoryItems& matches,
                   foundation::Date now, const foundation::Calendar& calendar) {
    std::optional<foundation::Date> cutoff;
    // Without a cutoff every date passes. If the calendar cannot move now, the cutoff is now
    // itself and earlier items drop out.
    if (range == Range::last7Days || range == Range::last30Days)
        cutoff = calendar.date(foundation::Calendar::Component::day, range == Range::last7Days ? -7 : -30, now)
                     .value_or(now);
    HistoryItems picked;
    // Search results pass the same command test, and an item dated exactly at the cutoff is still
    // in.
    for (const auto& item : range == Range::search ? matches : all)
        if (!item.command && (!cutoff || item.date >= *cutoff)) picked.push_back(item);
    return picked;
}

std::string textDate(foundation::Date date, const foundation::TimeZone& timeZone) {
    return foundation::formatDate(date, "d MMM yyyy, h:mm a", timeZone, "am", "pm");
}

std::string csvDate(foundation::Date date, const foundation::TimeZone& timeZone) {
    return foundation::formatDate(date, "yyyy-MM-dd HH:mm", timeZone);
}

std::string text(const HistoryItems& items, const foundation::TimeZone& timeZone) {
    std::string out = "Quendra dictations (" + History::groupedCount(static_cast<int64_t>(items.size())) + ")\n";
    for (const auto& item : items) {
        // This leading line feed, after the one that ends the block before, makes the empty line
        // between blocks.
        out.append("\n").append(textDate(item.date, timeZone)).append(" \u00B7 ").append(item.app);
        out.append("\n").append(item.text).append("\n");
    }
    return out;
}

std::string csv(const HistoryItems& items, const foundation::TimeZone& timeZone) {
    std::string out = "date,app,text\r\n";
    for (const auto& item : items)
        out += csvField(csvDate(item.date, timeZone)) + "," + csvField(item.app) + "," + csvField(item.text) + "\r\n";
    return out;
}

std::string data(const HistoryItems& items, Format format, const foundation::TimeZone& timeZone) {
    if (format == Format::text) return text(items, timeZone);
    // The mark is added here and not in csv, whose result starts directly with the header row.
    return "\xEF\xBB\xBF" + csv(items, timeZone);
}

}  // namespace quendra::HistoryExport
