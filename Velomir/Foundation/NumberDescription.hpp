#pragma once
// The standard text form of a floating-point number in log lines and messages: the shortest
// decimal that reads back to the same value, always with a fraction or an exponent ("2.0",
// "-1.0", "0.0001", "1e-05", "1e+16"), and "nan", "inf", "-inf" for the special values.
#include <string>

namespace velomir {

std::string numberDescription(double value);
std::string numberDescription(float value);

}  // namespace velomir
