/*
 * Turns the got and want values of a check into text and passes them to SelfTest, which compares,
 * prints and counts. Apart from the bool check, values are therefore equal when their texts are,
 * so the printing has to keep different values apart.
 */
#include "Sources/Quendra/ReadAloud/PocketReadChecks.hpp"

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <charconv>
#include <cmath>

namespace quendra::PocketRead {
namespace {

template <typename Value, typename Print>
std::string bracketed(const std::vector<Value>& values, Print print) {
    // An empty list prints as [], which keeps it apart from a list with one empty text, [""].
    std::string text = "[";
    for (std::size_t index = 0; index < values.size(); ++index) text += (index ? ", " : "") + print(values[index]);
    return text + "]";
}

std::string quoted(const std::string& text) {
    std::string shown = "\"";
    for (const char c : text) {
        // Without the backslash, a quote inside a text could look like its end, and two different
        // lists could print alike.
        if (c == '"' || c == '\\') shown += '\\';
        shown += c;
    }
    return shown + "\"";
}

// The shortest text that reads back as the same float, with ".0" on whole numbers.
std::string floatText(float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    std::string text(buffer, end);
    // A 2 prints as 2.0, while 0.5 and 1e+10 stay as they are. Infinity and NaN have neither a
    // point nor an exponent, so the finite test keeps them from becoming inf.0 or nan.0.
    if (std::isfinite(value) && text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

void readTestCheckBool(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool(name, got, want, failures);
}

void readTestCheckInt(const std::string& name, long long got, long long want, int& failures) {
    SelfTest::expectString(name, std::to_string(got), std::to_string(want), failures);
}

void readTestCheckString(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectString(name, got, want, failures);
}

void readTestCheckValue(const std::string& name, const std::vector<std::string>& got,
                        const std::vector<std::string>& want, int& failures) {
    // Lists of texts go through expectOneLine, unlike the number lists below, which use
    // expectString.
    SelfTest::expectOneLine(name, printedList(got), printedList(want), failures);
}

void readTestCheckValue(const std::string& name, const std::vector<int>& got, const std::vector<int>& want,
                        int& failures) {
    SelfTest::expectString(name, printedList(got), printedList(want), failures);
}

void readTestCheckValue(const std::string& name, const std::vector<float>& got, const std::vector<float>& want,
                        int& failures) {
    SelfTest::expectString(name, printedList(got), printedList(want), failures);
}

std::string printedList(const std::vector<std::string>& values) { return bracketed(values, quoted); }

std::string printedList(const std::vector<int>& values) {
    return bracketed(values, [](int value) { return std::to_string(value); });
}

std::string printedList(const std::vector<float>& values) { return bracketed(values, floatText); }

void readTestInfo(const std::string& text) { SelfTest::print("info " + text + "\n"); }

}  // namespace quendra::PocketRead
