#include "Sources/Quendra/Hotkey/LinkInvocation.hpp"

#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include <algorithm>
#include <charconv>

namespace quendra {
namespace {

constexpr std::string_view kInvokedAtPrefix = "--invoked-at=";
constexpr size_t kMostInvokedAtDigits = 19;  // as many as int64_t has

}  // namespace

int64_t invocationClockNow() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::optional<int64_t> startTimeFromStat(std::string_view stat, long ticksPerSecond) {
    // The command name in parentheses may hold blanks and parentheses: the fields follow the last ')'.
    const size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string_view::npos || ticksPerSecond <= 0) return std::nullopt;
    std::string_view rest = stat.substr(nameEnd + 1);
    // The start time is the 22nd field; the state, the 3rd, is the first after the name.
    constexpr int kStartTimeField = 22 - 3;
    for (int field = 0;; ++field) {
        const size_t begin = rest.find_first_not_of(' ');
        if (begin == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(begin);
        const size_t end = std::min(rest.find(' '), rest.size());
        if (field == kStartTimeField) {
            const std::string_view digits = rest.substr(0, end);
            uint64_t ticks = 0;
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), ticks);
            if (error != std::errc() || stop != digits.data() + digits.size()) return std::nullopt;
            if (ticks > uint64_t(INT64_MAX) / 1'000'000'000) return std::nullopt;
            return int64_t(ticks / uint64_t(ticksPerSecond)) * 1'000'000'000 +
                   int64_t(ticks % uint64_t(ticksPerSecond)) * 1'000'000'000 / ticksPerSecond;
        }
        rest.remove_prefix(end);
    }
}

int64_t processInvokedAt() {
    static const int64_t invokedAt = [] {
        std::ifstream file("/proc/self/stat");
        std::stringstream text;
        text << file.rdbuf();
        return startTimeFromStat(text.str(), sysconf(_SC_CLK_TCK)).value_or(invocationClockNow());
    }();
    return invokedAt;
}

std::string invokedAtArgument(int64_t nanoseconds) { return std::string(kInvokedAtPrefix) + std::to_string(nanoseconds); }

std::optional<int64_t> invokedAtFromArgument(std::string_view text, int64_t now) {
    if (!text.starts_with(kInvokedAtPrefix)) return std::nullopt;
    text.remove_prefix(kInvokedAtPrefix.size());
    if (text.empty() || text.size() > kMostInvokedAtDigits) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;  // beyond int64_t
    return std::min(value, now);
}

std::vector<std::string> forwardedArguments(const std::string& program, const std::string& link) {
    return {program, link, invokedAtArgument(processInvokedAt())};
}

std::optional<int64_t> forwardedInvokedAt(const std::vector<std::string>& arguments, int64_t now) {
    return arguments.size() >= 3 ? invokedAtFromArgument(arguments[2], now) : std::nullopt;
}

bool LinkOrder::startIsStale(std::optional<int64_t> invokedAt) const {
    return invokedAt && lastStop_ && *invokedAt <= *lastStop_;
}

void LinkOrder::stopHandled(std::optional<int64_t> invokedAt) {
    if (invokedAt) lastStop_ = std::max(lastStop_.value_or(*invokedAt), *invokedAt);
}

}  // namespace quendra
