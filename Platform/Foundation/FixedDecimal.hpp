#pragma once
// A number with a fixed count of fraction digits, correctly rounded ("1.50", "-0.125", "12"),
// always with '.' whatever the process locale: the text "%.*f" gives under the C locale.
#include <string>

namespace foundation {

std::string fixedDecimal(double value, int fractionDigits);

}  // namespace foundation
