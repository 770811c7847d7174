/*
 * Decides whether a phrase said on its own may act on the dictation pasted last, and words the
 * refusal when it may not. decide() keeps no state and takes the time as an argument; its outcome
 * goes to undoReason() or sendReason(), which share one table of texts and return nothing for
 * Send.
 */
#include "Sources/Quendra/Hotkey/IdleSend.hpp"

#include "Platform/Foundation/Overloaded.hpp"

#include <cmath>
#include <string>

namespace quendra::IdleSend {

using foundation::Overloaded;

Outcome decide(std::chrono::system_clock::time_point now, const std::optional<Last>& last,
               std::optional<int32_t> frontPid) {
    constexpr double kLimitSeconds = 120;
    if (!last) return NoDictation{};
    double age = std::chrono::duration<double>(now - last->at).count();
    // Compares the unrounded age, so 119.6 s is still within although it would round to 120, while
    // 120.5 s is reported as 121.
    if (age >= kLimitSeconds) return TooOld{std::llround(age)};
    // Checked before the sent flag: a dictation already sent gives OtherApp when another
    // application is in front. An unknown front application counts as another one.
    if (!frontPid || *frontPid != last->pid) return OtherApp{};
    if (last->sent) return AlreadySent{};
    return Send{};
}

namespace {

// Has one lambda for each alternative, so an outcome added to the variant without a text here does
// not compile. The verb appears only in the NoDictation text.
std::optional<std::string> refusalReason(const IdleSend::Outcome& outcome, const std::string& verb) {
    return std::visit(
        Overloaded{
            [](const IdleSend::Send&) -> std::optional<std::string> { return std::nullopt; },
            [&verb](const IdleSend::NoDictation&) -> std::optional<std::string> {
                return "no dictation to " + verb + " yet";
            },
            [](const IdleSend::OtherApp&) -> std::optional<std::string> {
                return "another app is in front, not the one the last dictation went into";
            },
            [](const IdleSend::AlreadySent&) -> std::optional<std::string> {
                return "the last dictation was already sent";
            },
            [](const IdleSend::TooOld& old) -> std::optional<std::string> {
                return "the last dictation ended " + std::to_string(old.seconds) + " s ago (more than 2 minutes)";
            },
        },
        outcome);
}

}  // namespace

std::optional<std::string> undoReason(const IdleSend::Outcome& outcome) { return refusalReason(outcome, "delete"); }

std::optional<std::string> sendReason(const IdleSend::Outcome& outcome) { return refusalReason(outcome, "send"); }

}  // namespace quendra::IdleSend
