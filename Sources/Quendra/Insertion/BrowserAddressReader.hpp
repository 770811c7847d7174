#pragma once
// Reads the host of the page the user dictates into, for website profiles, through the
// browser's accessibility tree and under a hard time limit: first the focused element's
// ancestors (the outermost web area with an address wins, so a frame gives its page), then a
// breadth-first search of the window for a web area or an address-bar text. Every request is
// bounded by the time left (never less than 5 ms); web content itself is never searched.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace accessibility {
class AccessibilityService;
}
namespace foundation {
class Clock;
class Executor;
}  // namespace foundation

namespace quendra::BrowserURL {

struct Outcome {
    enum class Case { host, unread };
    Case value = Case::unread;
    std::string host;    // a normalised domain, when read
    std::string via;     // "page", "window" or "address bar"
    std::string reason;  // when unread: "timeout", "no window" or "no address"
    bool operator==(const Outcome&) const = default;

    static Outcome found(std::string host, std::string via) { return {Case::host, std::move(host), std::move(via), {}}; }
    static Outcome unread(std::string reason) { return {Case::unread, {}, {}, std::move(reason)}; }
    // For the dictation's log line: "github.com via address bar", "unread: timeout".
    std::string describe() const;
};

class AddressReader {
public:
    // `background` runs the priming (a utility queue). All must outlive the reader.
    AddressReader(accessibility::AccessibilityService& accessibility, const foundation::Clock& clock,
                  foundation::Executor& background)
        : accessibility_(accessibility), clock_(clock), background_(background) {}

    // Switches the browser's accessibility tree on, once per process, in the background. Any
    // thread; returns at once.
    void readForDictation(int32_t pid);
    // Blocks for about `seconds` at most. Never on the main loop.
    Outcome readFocused(int32_t pid, double seconds);

private:
    accessibility::AccessibilityService& accessibility_;
    const foundation::Clock& clock_;
    foundation::Executor& background_;
    std::mutex primedLock_;
    std::set<int32_t> primed_;  // only grows
};

}  // namespace quendra::BrowserURL
