/*
 * Reduces values of several types to printed text for the self-test checks, and makes and reads
 * the texts those checks compare. The overloads for lists print both sides to one bracketed string
 * and end in the string overload, which adds the shared prefix and passes on the caller's failure
 * count. The window and number helpers work from their arguments alone and keep no state.
 */
#include "Sources/Quendra/Sounds/WordCountSelfTest.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"

#include <algorithm>
#include <charconv>

namespace quendra::WordCount {
namespace {

std::string printedList(const std::vector<std::string>& items, bool quoted) {
    std::string text = "[";
    for (size_t i = 0; i < items.size(); ++i) {
        if (i) text += ", ";
        text += quoted ? "\"" + items[i] + "\"" : items[i];
    }
    return text + "]";
}

std::vector<std::string> printedBools(const std::vector<bool>& values) {
    std::vector<std::string> texts;
    for (bool value : values) texts.push_back(value ? "true" : "false");
    return texts;
}

}  // namespace

void selfTestCheck(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    SelfTest::expectString("word count: " + name, got, want, failures);
}

void selfTestCheck(const std::string& name, bool got, bool want, int& failures) {
    SelfTest::expectBool("word count: " + name, got, want, failures);
}

void selfTestCheck(const std::string& name, const std::vector<std::string>& got, const std::vector<std::string>& want,
                   int& failures) {
    selfTestCheck(name, printedList(got, true), printedList(want, true), failures);
}

void selfTestCheck(const std::string& name, const std::vector<bool>& got, const std::vector<bool>& want, int& failures) {
    selfTestCheck(name, printedList(printedBools(got), false), printedList(printedBools(want), false), failures);
}

std::vector<std::string> slidingWindows(const std::vector<std::string>& items, size_t show, size_t step,
                                        const std::string& separator, bool reformat) {
    const size_t n = items.size();
    // With a step of 0 the end would stay at 0 and the loop would not finish, so it shares the
    // empty list's answer.
    if (n == 0 || step == 0) return {""};
    std::vector<std::string> windows;
    for (size_t k = 1;; ++k) {
        // For 10 items and a step of 3 the ends are 3, 6, 9 and 10; the last is cut to the list's
        // length.
        const size_t end = std::min(n, k * step);
        // Compared before subtracting, since the sizes are unsigned and an early window would wrap
        // round.
        const size_t start = end > show ? end - show : 0;
        std::vector<std::string> window(items.begin() + start, items.begin() + end);
        if (reformat && window.size() > 6 && (end / step) % 3 == 0) {
            std::string& middle = window[window.size() / 2];
            // The window is a copy, so later windows show this item as it was given.
            middle = unicode::uppercased(middle) + ",";
        }
        if (start > 0) {
            if (separator.empty()) {
                auto characters = unicode::characters(unicode::joined(window, ""));
                windows.push_back("…" + unicode::joined(std::vector<std::string>(characters.begin() + 1, characters.end()), ""));
            } else {
                windows.push_back("…" + unicode::joined(std::vector<std::string>(window.begin() + 1, window.end()), separator));
            }
        } else {
            windows.push_back(unicode::joined(window, separator));
        }
        if (k * step >= n) return windows;
    }
}

int64_t leadingNumber(const std::optional<std::string>& text) {
    if (!text) return -1;
    // Counting the digits first rules out a minus sign, which from_chars would accept: "-5 words"
    // gives -1 for want of a leading digit.
    size_t digits = 0;
    while (digits < text->size() && (*text)[digits] >= '0' && (*text)[digits] <= '9') ++digits;
    if (digits == 0) return -1;
    int64_t value = 0;
    // A run of digits too large for int64_t comes back as an error, not as a cut-off value.
    auto [end, error] = std::from_chars(text->data(), text->data() + digits, value);
    if (error != std::errc() || end != text->data() + digits) return -1;
    return value;
}

}  // namespace quendra::WordCount
