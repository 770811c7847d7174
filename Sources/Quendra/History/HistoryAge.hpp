#pragma once
// "Delete dictations older than": the ages offered, their phrases, cutoffs and questions.
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/RawValue.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace foundation { class Calendar; }

namespace quendra {

enum class HistoryAge { week, month, threeMonths, year };

// "1 week", "1 month", "3 months", "1 year".
std::string_view phrase(HistoryAge age);
// `before` moved back by the age in the calendar (7 days, 1 month, 3 months, 1 year); `before`
// itself when the calendar cannot move it. Items dated strictly before the cutoff are older.
foundation::Date cutoff(HistoryAge age, foundation::Date before, const foundation::Calendar& calendar);
// The question before deleting `count` dictations older than the age, or the notice that
// there are none.
std::string deletePrompt(HistoryAge age, int64_t count);

}  // namespace quendra

template <>
struct foundation::RawValues<quendra::HistoryAge> {
    static constexpr std::array<std::string_view, 4> names{"week", "month", "threeMonths", "year"};
};
