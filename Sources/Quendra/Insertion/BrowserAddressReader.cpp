#include "Sources/Quendra/Insertion/BrowserAddressReader.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Settings/SiteProfile.hpp"
#include "Sources/Quendra/Vocabulary/BrowserURL.hpp"

#include <algorithm>
#include <deque>
#include <optional>
#include <vector>

namespace quendra::BrowserURL {

namespace {

namespace Attribute = accessibility::Attribute;
using accessibility::Element;
using accessibility::Value;

constexpr double primingTimeout = 0.25;
constexpr double shortestRequest = 0.005;
constexpr int mostAncestors = 80;
constexpr size_t mostWindowElements = 400;

// One read: every request bounded by the time left before the deadline.
class Reader {
public:
    Reader(accessibility::AccessibilityService& accessibility, const foundation::Clock& clock, double seconds)
        : accessibility_(accessibility), clock_(clock), deadline_(clock.monotonicSeconds() + seconds) {}

    bool timeIsUp() const { return left() <= 0; }

    std::optional<Element> element(const Element& of, const char* attribute) {
        if (!bound(of)) return std::nullopt;
        auto result = accessibility_.copyAttributeValue(of, attribute);
        if (result.error != accessibility::AXError::success || !result.value || !result.value->element())
            return std::nullopt;
        return *result.value->element();
    }

    // One value (or nothing) per attribute, in order; nothing at all unless every one answered.
    std::vector<std::optional<Value>> values(const Element& of, const std::vector<std::string>& attributes) {
        std::vector<std::optional<Value>> none(attributes.size());
        if (!bound(of)) return none;
        auto answer = accessibility_.copyMultipleAttributeValues(of, attributes);
        if (answer.error != accessibility::AXError::success || answer.values.size() != attributes.size()) return none;
        std::vector<std::optional<Value>> out;
        for (auto& value : answer.values) out.push_back(value.value);
        return out;
    }

    static std::optional<network::URL> url(const std::optional<Value>& value) {
        if (!value || !value->text()) return std::nullopt;
        return network::URL::parse(*value->text());
    }

    // The outermost web area with an address above (and at) `start`.
    std::optional<network::URL> pageURL(Element start) {
        std::optional<network::URL> found;
        Element current = start;
        for (int used = 0; used < mostAncestors && !timeIsUp(); ++used) {
            auto answer = values(current, {Attribute::role, Attribute::url, Attribute::parent});
            const std::string role = answer[0] && answer[0]->text() ? *answer[0]->text() : "";
            if (role == "AXWebArea")
                if (auto address = url(answer[1])) found = address;
            if (role == "AXWindow" || role == "AXApplication") break;
            if (!answer[2] || !answer[2]->element()) break;
            current = *answer[2]->element();
        }
        return found;
    }

    struct WindowSearch {
        std::optional<network::URL> address;
        std::optional<std::string> candidate;  // an address bar's text
    };
    WindowSearch searchWindow(const Element& window) {
        WindowSearch result;
        std::deque<Element> queue{window};
        for (size_t examined = 0; !queue.empty() && examined < mostWindowElements && !timeIsUp(); ++examined) {
            const Element element = queue.front();
            queue.pop_front();
            auto answer = values(element, {Attribute::role, Attribute::url, Attribute::value, Attribute::children});
            const std::string role = answer[0] && answer[0]->text() ? *answer[0]->text() : "";
            if (role == "AXWebArea") {
                if (auto address = url(answer[1])) {
                    result.address = address;
                    return result;
                }
                continue;  // web content is never searched
            }
            if (!result.candidate && (role == "AXTextField" || role == "AXComboBox") && answer[2] && answer[2]->text() &&
                looksLikeAddress(*answer[2]->text()))
                result.candidate = *answer[2]->text();
            if (answer[3] && answer[3]->elements())
                for (const auto& child : *answer[3]->elements()) queue.push_back(child);
        }
        return result;
    }

private:
    double left() const { return deadline_ - clock_.monotonicSeconds(); }
    // Gives the element the time left; false when none is.
    bool bound(const Element& element) {
        const double time = left();
        if (time <= 0) return false;
        accessibility_.setMessagingTimeout(element, static_cast<float>(std::max(time, shortestRequest)));
        return true;
    }

    accessibility::AccessibilityService& accessibility_;
    const foundation::Clock& clock_;
    double deadline_;
};

}  // namespace

std::string Outcome::describe() const {
    return value == Case::host ? host + " via " + via : "unread: " + reason;
}

void AddressReader::readForDictation(int32_t pid) {
    {
        std::lock_guard lock(primedLock_);
        if (!primed_.insert(pid).second) return;
    }
    background_.post([this, pid] {
        auto application = accessibility_.applicationElement(pid);
        accessibility_.setMessagingTimeout(application, static_cast<float>(primingTimeout));
        accessibility_.setAttributeValue(application, Attribute::manualAccessibility, Value{true});  // not retried
    });
}

Outcome AddressReader::readFocused(int32_t pid, double seconds) {
    Reader reader(accessibility_, clock_, seconds);
    const Element application = accessibility_.applicationElement(pid);
    if (auto focused = reader.element(application, Attribute::focusedUIElement))
        if (auto address = reader.pageURL(*focused))
            if (auto host = webHost(*address)) return Outcome::found(*host, "page");
    if (reader.timeIsUp()) return Outcome::unread("timeout");
    auto window = reader.element(application, Attribute::focusedWindow);
    if (!window) window = reader.element(application, Attribute::mainWindow);
    if (!window) return Outcome::unread(reader.timeIsUp() ? "timeout" : "no window");
    auto search = reader.searchWindow(*window);
    if (search.address)
        if (auto host = webHost(*search.address)) return Outcome::found(*host, "window");
    if (search.candidate) {
        auto domain = SiteProfile::normalizedDomain(*search.candidate);
        if (domain && domain->find('.') != std::string::npos) return Outcome::found(*domain, "address bar");
    }
    return Outcome::unread(reader.timeIsUp() ? "timeout" : "no address");
}

}  // namespace quendra::BrowserURL
