#pragma once
// Numbers in log lines, in the C locale whatever the process locale is.
#include <string>

namespace velomir {

// The shortest text that reads back as the same double ("0.3333333333333333", "2", "1e-07").
std::string shortestDecimal(double value);
// The same, with ".0" added to whole numbers ("48000.0", "0.5").
std::string decimalWithFraction(double value);

}  // namespace velomir
