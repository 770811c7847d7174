/*
 * Puts a blocking interface over a session that lives on one worker thread. A read becomes a job
 * that fills a shared answer while the caller waits for a limited time; without an answer in time
 * the caller gets a fixed error or, for trust, the last known state. Time-outs are kept here under
 * a mutex and looked up on the caller's thread before the job is handed over. The worker's two
 * callbacks create and destroy the session, so it must not be touched from elsewhere.
 */
#include "Platform/ATSPI/ATSPIAccessibility.hpp"

#include "Platform/ATSPI/ATSPISession.hpp"
#include "Platform/ATSPI/AccessibilityStatus.hpp"
#include "Platform/ATSPI/GLibWorker.hpp"

namespace accessibility {

namespace {

constexpr int statusTimeoutMilliseconds = 1000;
// How much longer than a read's own limit a caller waits for the worker to hand the answer over.
constexpr double handoverSlackSeconds = 0.5;
// Time-outs set for elements are kept for this many elements; past that the oldest are forgotten.
constexpr size_t timeoutLimit = 1024;

}  // namespace

ATSPIAccessibility::ATSPIAccessibility() {
    worker_ = std::make_unique<GLibWorker>(
        [this] {
            const std::optional<bool> wasOn = readAccessibilityEnabled(statusTimeoutMilliseconds);
            // The write stands first in the && so that it runs even when the read gave nothing.
            // Only a definite false beforehand counts as switched on here.
            switchedOn_ = writeAccessibilityEnabled(true, statusTimeoutMilliseconds) && wasOn == false;
            session_ = std::make_unique<ATSPISession>();
            lastTrusted_ = session_->trusted(false, statusTimeoutMilliseconds);
        },
        [this] { session_.reset(); });
}

// Ends the worker while the other members still exist, because its jobs reach them through `this`.
ATSPIAccessibility::~ATSPIAccessibility() { worker_.reset(); }

bool ATSPIAccessibility::isProcessTrusted(bool prompt) {
    // Shared with the job, so one that finishes after the caller has given up still writes to live
    // memory.
    auto answer = std::make_shared<bool>(false);
    // Waits up to 2.5 s: twice 1000 ms, plus 0.5 s.
    const bool answered = worker_->perform(
        [this, answer, prompt] { *answer = session_->trusted(prompt, statusTimeoutMilliseconds); },
        2.0 * statusTimeoutMilliseconds / 1000 + handoverSlackSeconds);
    // While the worker waits for a slow application, the last answer stands.
    if (answered) lastTrusted_ = *answer;
    return lastTrusted_;
}

Element ATSPIAccessibility::systemWideElement() { return {0, ATSPISession::systemWideId}; }

Element ATSPIAccessibility::applicationElement(int32_t processIdentifier) {
    return {processIdentifier, ATSPISession::applicationId};
}

int32_t ATSPIAccessibility::setMessagingTimeout(const Element& element, float seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds >= 0)) return AXError::illegalArgument;
    std::lock_guard guard(lock_);
    if (timeouts_.size() >= timeoutLimit) timeouts_.erase(timeouts_.begin());
    timeouts_[{element.processIdentifier(), element.id()}] = seconds;
    return AXError::success;
}

float ATSPIAccessibility::timeout(const Element& element) const {
    std::lock_guard guard(lock_);
    auto set = timeouts_.find({element.processIdentifier(), element.id()});
    // A stored zero reads as the default of 2 s.
    return set == timeouts_.end() || set->second == 0 ? defaultTimeoutSeconds : set->second;
}

AttributeResult ATSPIAccessibility::copyAttributeValue(const Element& element, const std::string& attribute) {
    const float limit = timeout(element);
    auto answer = std::make_shared<AttributeResult>(AttributeResult{AXError::cannotComplete, std::nullopt});
    const bool answered = worker_->perform(
        [this, answer, element, attribute, limit] { *answer = session_->copy(element, attribute, CallBudget(limit)); },
        limit + handoverSlackSeconds);
    if (!answered) return {AXError::cannotComplete, std::nullopt};
    return *answer;
}

int32_t ATSPIAccessibility::setAttributeValue(const Element&, const std::string&, const Value&) {
    return AXError::attributeUnsupported;
}

}  // namespace accessibility
