#pragma once
// Private to the calendar folder: the ICU object of a time zone.
#include "Platform/Foundation/Calendar/TimeZone.hpp"

#include <memory>
#include <unicode/timezone.h>

namespace foundation {

std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone);

}  // namespace foundation
