#pragma once
// When a link was invoked. A later start of the application reads the time as it begins and hands
// it to the running instance with its link, so the running one can tell which of a start and a
// stop came first even when they arrive the other way round (a short tap of a key bound to start
// on the press and stop on the release runs two processes that race to the instance).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendra {

// Nanoseconds of CLOCK_BOOTTIME: one clock for every process of the machine, which neither a
// change of the wall clock nor a suspend moves backwards.
int64_t invocationClockNow();
// The moment this process began: its start time as the kernel keeps it (/proc/self/stat, on the
// same clock, in the kernel's ticks), which a process exec'd after another never reads earlier,
// however long each takes to load; where that cannot be read, the first call's reading (main
// makes the first call).
int64_t processInvokedAt();
// The start time in a /proc/<pid>/stat text, in nanoseconds of that clock; none for a text that
// is not one.
std::optional<int64_t> startTimeFromStat(std::string_view stat, long ticksPerSecond);

// "--invoked-at=<nanoseconds>", the argument that carries the time to the running instance.
std::string invokedAtArgument(int64_t nanoseconds);
// The time such an argument carries; nothing for any other text or a number that is not a plain
// run of digits that fits an int64_t. A time after `now` (nothing is invoked in the future) counts as
// `now`, so a stray argument cannot hold back the starts that follow it.
std::optional<int64_t> invokedAtFromArgument(std::string_view text, int64_t now);

// What a later start hands to the running instance: the program, its link (empty for a bare
// start) and the moment this process began.
std::vector<std::string> forwardedArguments(const std::string& program, const std::string& link);
// The time those arguments carry, when they carry one.
std::optional<int64_t> forwardedInvokedAt(const std::vector<std::string>& arguments, int64_t now);

// The running instance's memory of the stops it handled: a start invoked before the last of
// them, or in the same tick of the kernel's clock, is stale. Links without a time are never stale and leave the memory as it is.
class LinkOrder {
public:
    bool startIsStale(std::optional<int64_t> invokedAt) const;
    void stopHandled(std::optional<int64_t> invokedAt);

private:
    std::optional<int64_t> lastStop_;
};

}  // namespace quendra
