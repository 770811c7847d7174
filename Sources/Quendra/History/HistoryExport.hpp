#pragma once
// The history saved as a file: plain text for reading or CSV for a spreadsheet. Only what the
// user dictated goes out (date, application, finished text); voice commands never do.
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/RawValue.hpp"
#include "Sources/Quendra/History/HistoryItem.hpp"

#include <string>

namespace foundation {
class Calendar;
class TimeZone;
}  // namespace foundation

namespace quendra::HistoryExport {

enum class Format { text, csv };
enum class Range { all, last7Days, last30Days, search };

// The dictations of the range, newest first, voice commands left out. `matches` are the
// window's search results; the day ranges count back from `now` in the calendar.
HistoryItems items(const HistoryItems& all, Range range, const HistoryItems& matches,
                   foundation::Date now, const foundation::Calendar& calendar);

// "Quendra dictations (<n>)", then one block per item (date · app, LF, text), blocks apart by
// an empty line, one final LF.
std::string text(const HistoryItems& items, const foundation::TimeZone& timeZone);
// "date,app,text" and one row per item; rows end with CR LF. Cells a spreadsheet would run as
// a formula (a leading "=", "+", "-" or "@") get a leading apostrophe, the usual neutral form.
std::string csv(const HistoryItems& items, const foundation::TimeZone& timeZone);
// The file's bytes: UTF-8; the CSV begins with the byte-order mark EF BB BF.
std::string data(const HistoryItems& items, Format format, const foundation::TimeZone& timeZone);

std::string textDate(foundation::Date date, const foundation::TimeZone& timeZone);  // "8 Nov 2026, 1:02 pm"
std::string csvDate(foundation::Date date, const foundation::TimeZone& timeZone);   // "2026-11-08 13:02"

}  // namespace quendra::HistoryExport

template <>
struct foundation::RawValues<quendra::HistoryExport::Format> {
    static constexpr std::array<std::string_view, 2> names{"text", "csv"};
};
