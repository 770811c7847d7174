/*
 * Follows one paste at a time through delayed tasks. A first look finds the focused field with the
 * pasted text in it, a poll each second waits for typing to pause, and a check reads the field and
 * hands a copy of the watch to the main loop, where differences are counted into suggestions and
 * dictionary words. The queue owns watch_ and the main loop owns lastCounted_, so the two sides
 * meet only through posted tasks. The time a watch began identifies it on both sides: old polls
 * end by it, and repeated checks count nothing twice.
 */
#include "Sources/Quendra/Learner/Watcher.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Insertion/EnhancedAccessibility.hpp"
#include "Sources/Quendra/Learning/ContextLog.hpp"
#include "Sources/Quendra/Learning/DictionaryEdits.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Sounds/WordNoticeBoard.hpp"

#include <algorithm>
#include <chrono>

namespace quendra::Learner {

namespace {

namespace Attribute = accessibility::Attribute;
using accessibility::AXError::success;
using accessibility::Element;

constexpr double firstLookSeconds = 1;
constexpr double finalCheckSeconds = 60;
constexpr double pollSeconds = 1;
// Polling ends long before the watch does: until watchLasts has passed, a check started from
// elsewhere, such as a new recording, still reads the field.
constexpr auto pollsEndAfter = std::chrono::seconds(120);
constexpr auto typingPause = std::chrono::seconds(2);
constexpr auto watchLasts = std::chrono::seconds(600);
constexpr float messagingTimeout = 0.25f;
constexpr double focusWaitStep = 0.1;
// In characters, not bytes.
constexpr int64_t longestFieldText = 200000;
constexpr int noticeLookTries = 6;
constexpr double noticeLookSeconds = 0.5;

const char* secureRole = "AXSecureTextField";

std::string plural(size_t count, const std::string& word) {
    return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

std::string details(bool logDictatedText, const std::vector<std::string>& items) {
    return logDictatedText ? ": " + unicode::joined(items, ", ") : "";
}

std::vector<std::string> correctionItems(const std::vector<Correction>& corrections) {
    std::vector<std::string> items;
    for (const auto& correction : corrections) items.push_back(correction.text());
    return items;
}

bool holdsCorrection(const std::vector<DictionaryAutoAdd::Counted>& records, const Correction& correction) {
    return std::any_of(records.begin(), records.end(),
                       [&](const DictionaryAutoAdd::Counted& record) { return record.correction == correction; });
}

}  // namespace

// Posted tasks hold self_ weakly, so a task that starts after the watcher is gone finds nothing to
// lock and does nothing.
Watcher::Watcher(Services services)
    : s_(std::move(services)), queue_(s_.dispatcher.makeSerialQueue("Quendra.learner")),
      self_(std::make_shared<Watcher*>(this)) {}

Watcher::~Watcher() { finalCheck_.invalidate(); }

foundation::TimerHandle Watcher::onQueue(double seconds, std::function<void(Watcher&)> work) {
    std::weak_ptr<Watcher*> weak = self_;
    auto task = [weak, work = std::move(work)] {
        if (auto alive = weak.lock()) work(**alive);
    };
    // Without a delay the task is posted at once and the handle returned is an empty one, so only
    // delayed work can be cancelled.
    if (seconds <= 0) {
        queue_->post(std::move(task));
        return {};
    }
    return queue_->postAfter(seconds, std::move(task));
}

void Watcher::onMain(std::function<void(Watcher&)> work) {
    std::weak_ptr<Watcher*> weak = self_;
    s_.dispatcher.mainLoop().post([weak, work = std::move(work)] {
        if (auto alive = weak.lock()) work(**alive);
    });
}

void Watcher::startWatching(const std::string& inserted, const std::string& app, std::optional<int32_t> pid) {
    if (!s_.settings.learnFromCorrections.get()) return;
    // Two tries, because the pasted text may reach the field after the first look.
    onQueue(firstLookSeconds, [=](Watcher& w) { w.firstLook(pid, app, inserted, 2); });
    // Only the newest paste keeps a final check: pastes at 0 s and 9 s leave one at 69 s. The
    // older timer would otherwise check the newer watch too early.
    finalCheck_.invalidate();
    finalCheck_ = onQueue(finalCheckSeconds, [](Watcher& w) { w.checkWatchedField(); });
}

void Watcher::noTextField(const std::string& app) { appLog("learn: no text field in focus in " + app); }

void Watcher::firstLook(std::optional<int32_t> pid, std::string app, std::string inserted, int tries) {
    // The previous watch ends here even when no field is found for the new paste.
    watch_.reset();
    if (!pid) return noTextField(app);
    const Element application = s_.accessibility.applicationElement(*pid);
    // The looks share one serial queue, so a short timeout keeps an app that doesn't answer from
    // holding it up for long.
    s_.accessibility.setMessagingTimeout(application, messagingTimeout);
    // Done once per process id. Electron apps build their accessibility tree on request, and this
    // attribute is such a request, so it comes before the focused field is asked for.
    if (std::find(manualAccessibilityPids_.begin(), manualAccessibilityPids_.end(), *pid) ==
        manualAccessibilityPids_.end()) {
        manualAccessibilityPids_.push_back(*pid);
        s_.accessibility.setAttributeValue(application, Attribute::manualAccessibility, accessibility::Value{true});
    }
    if (auto focused = focusedElement(application))
        return lookAtField(*focused, std::move(app), std::move(inserted), tries);
    const double now = s_.dispatcher.clock().monotonicSeconds();
    // Waiting makes sense only when this call has just switched enhanced accessibility on, since
    // the app may then need a moment to show its focused field. In the other cases the look ends
    // here.
    auto enhanced = s_.enhancedAccessibility.enable(*pid, now);
    const double wait = enhanced.value == EnhancedAccessibility::Result::Case::justTurnedOn ? enhanced.wait : 0;
    if (wait <= 0) return noTextField(app);
    // The deadline is a fixed point in monotonic time, so slow lookups use up the wait instead of
    // making it longer.
    onQueue(focusWaitStep, [=, deadline = now + wait](Watcher& w) { w.waitForFocus(*pid, app, inserted, tries, deadline); });
}

void Watcher::waitForFocus(int32_t pid, std::string app, std::string inserted, int tries, double deadline) {
    // Focus is asked for before the deadline is tested, so the last round still gets a lookup.
    if (auto focused = focusedElement(s_.accessibility.applicationElement(pid)))
        return lookAtField(*focused, std::move(app), std::move(inserted), tries);
    if (s_.dispatcher.clock().monotonicSeconds() >= deadline) return noTextField(app);
    onQueue(focusWaitStep, [=](Watcher& w) { w.waitForFocus(pid, app, inserted, tries, deadline); });
}

void Watcher::lookAtField(Element focused, std::string app, std::string inserted, int tries) {
    auto field = textFieldIfReadable(focused);
    if (!field) return noTextField(app);
    auto text = fieldText(*field);
    if (!text) {
        appLog("learn: " + app + " doesn't share the field's text");
        return;
    }
    // The pasted text must be there byte for byte; a field that reformatted it counts as not
    // holding it.
    if (text->find(inserted) != std::string::npos) {
        const auto at = s_.dispatcher.clock().now();
        // Both seen and looked start as the text just read, and changedAt is unset, so a field
        // nobody edits never starts a pause check.
        watch_ = Watch{*field, inserted, *text, app, at, *text, std::nullopt, *text};
        appLog("learn: watching the field in " + app);
        onQueue(pollSeconds, [at](Watcher& w) { w.pollField(at); });
        return;
    }
    // The count goes from 2 to 1 and stops there, so there are at most two looks at the text.
    if (tries < 2) {
        appLog("learn: pasted text not found in " + app);
        return;
    }
    // The second look starts again from the application, because focus may have moved to another
    // field by then.
    std::optional<int32_t> pid = focused.processIdentifier();
    onQueue(firstLookSeconds, [=](Watcher& w) { w.firstLook(pid, app, inserted, tries - 1); });
}

void Watcher::pollField(foundation::Date since) {
    // A newer watch has another start time, so a poll left over from an older one ends its chain
    // here. Otherwise the chains would pile up with the pastes.
    if (!watch_ || watch_->at != since) return;
    const auto now = s_.dispatcher.clock().now();
    if (now - watch_->at >= pollsEndAfter) return;
    // During a dictation the field isn't read, but the chain goes on and picks up the change
    // afterwards.
    if (!s_.appBusy.load()) {
        if (auto text = fieldText(watch_->element)) {
            if (*text != watch_->seen) {
                watch_->seen = *text;
                watch_->changedAt = now;
            }
            // A change first seen by the poll at 2 s is looked at by the poll at 4 s, if the text
            // stays the same. Comparing with looked keeps one pause from starting a check at each
            // later poll.
            if (*text != watch_->looked && watch_->changedAt && now - *watch_->changedAt >= typingPause) {
                watch_->looked = *text;
                appLog("learn: typing paused in " + watch_->app + ", looking");
                checkWatchedField();
            }
        }
    }
    onQueue(pollSeconds, [since](Watcher& w) { w.pollField(since); });
}

void Watcher::checkWatchedField() {
    // Posted even when the caller is already on the queue, so that callers on other threads never
    // touch watch_ themselves.
    onQueue(0, [](Watcher& w) {
        if (!w.watch_) return;
        const auto now = w.s_.dispatcher.clock().now();
        std::optional<std::string> text;
        if (now - w.watch_->at < watchLasts) text = w.fieldText(w.watch_->element);
        // The text is missing when the watch is over 600 s old or the field can't be read, and
        // both end the watch for good.
        if (!text) {
            w.watch_.reset();
            return;
        }
        // Watch and text are copied, because a new paste may replace watch_ before the main loop
        // gets to them.
        w.onMain([watch = *w.watch_, text = *text](Watcher& main) { main.learnFromField(watch, text); });
    });
}

void Watcher::learnFromField(const Watch& watch, const std::string& text) {
    // The comparison goes back to the first look, not to the last check, so corrections found
    // earlier turn up again and have to be sorted out below.
    auto corrections = findCorrections(watch.inserted, watch.before, text, true, s_.wordTest);
    std::vector<DictionaryAutoAdd::Counted> previous;
    // Only records of this same watch count as previous. The same fix after another paste is
    // therefore a new sighting, which is what turns a suggestion into a word.
    if (lastCounted_ && lastCounted_->first == watch.at) previous = lastCounted_->second;
    std::vector<Correction> fresh;
    for (const auto& correction : corrections)
        if (!holdsCorrection(previous, correction)) fresh.push_back(correction);
    appLog("learn: checked the field in " + watch.app + ": " + std::to_string(fresh.size()) + " new");
    if (!lastCounted_ || lastCounted_->first != watch.at) lastCounted_.emplace(watch.at, std::vector<DictionaryAutoAdd::Counted>{});
    if (fresh.empty()) return;
    ContextLog::append(fresh, watch.app, s_.settings.dictionary.get(), s_.dataFolder, s_.dispatcher.clock().now());
    // Everyday fixes go to the context log and no further; with nothing else fresh, the
    // suggestions stay as they are.
    if (std::all_of(fresh.begin(), fresh.end(), [](const Correction& c) { return c.everyday; })) return;
    std::vector<Correction> special;
    // Counting gets the complete list of special corrections next to previous, not just the fresh
    // ones, so it sees the whole field. A one-word fix that has since grown into a phrase can then
    // be taken back.
    for (const auto& correction : corrections)
        if (!correction.everyday) special.push_back(correction);
    learn(special, previous, watch.at, watch.app);
}

void Watcher::learn(const std::vector<Correction>& corrections, const std::vector<DictionaryAutoAdd::Counted>& previous,
                    foundation::Date at, const std::string& app) {
    Settings& settings = s_.settings;
    auto result = DictionaryAutoAdd::count(corrections, previous, settings.dictionary.get(), settings.suggestions.get(),
                                           settings.autoAddWords.get(), s_.dispatcher.clock().now());
    // The next check of this watch reads this list as its previous one.
    lastCounted_.emplace(at, result.countedSoFar);
    // Storing writes the file, so an unchanged dictionary is left alone.
    if (result.dictionary != settings.dictionary.get()) settings.dictionary = result.dictionary;
    settings.suggestions = result.suggestions;

    std::vector<Correction> newly;
    for (const auto& record : result.countedSoFar)
        if (!holdsCorrection(previous, record.correction)) newly.push_back(record.correction);
    // The counts are logged in either case, the words themselves only when the setting allows it.
    const bool withWords = settings.logDictatedText.get();
    appLog("learn: " + plural(newly.size(), "correction") + " in " + app + details(withWords, correctionItems(newly)));
    if (!result.takenBack.empty())
        appLog("learn: " + plural(result.takenBack.size(), "one-word correction") + " now part of a phrase, taken back" +
               details(withWords, correctionItems(result.takenBack)));
    if (result.added.empty()) return;
    std::vector<std::string> terms;
    for (const auto& word : result.added) terms.push_back(word.term);
    appLog("learn: added " + plural(result.added.size(), "word") + " by itself" + details(withWords, terms));
    s_.notices.queue(result.added);
    // The words are queued even during a dictation; only the look that would show them is left out
    // then.
    if (!s_.appBusy.load()) s_.notices.scheduleLook(noticeLookTries, noticeLookSeconds);
}

std::optional<Element> Watcher::focusedElement(const Element& application) {
    auto focused = s_.accessibility.copyAttributeValue(application, Attribute::focusedUIElement);
    if (focused.error != success || !focused.value || !focused.value->element()) return std::nullopt;
    return *focused.value->element();
}

std::optional<Element> Watcher::textFieldIfReadable(const Element& field) {
    s_.accessibility.setMessagingTimeout(field, messagingTimeout);
    // Either attribute may carry the secure name, so both are asked for before the text is.
    for (const char* attribute : {Attribute::role, Attribute::subrole}) {
        auto value = s_.accessibility.copyAttributeValue(field, attribute);
        if (value.error == success && value.value && value.value->text() && *value.value->text() == secureRole)
            return std::nullopt;  // password fields are never read
    }
    return field;
}

std::optional<std::string> Watcher::fieldText(const Element& field) {
    // Asking for the length first spares copying a huge text: a field that reports 250,000
    // characters is turned down before its value is requested. An app that reports no number is
    // caught by the test on the text itself.
    auto count = s_.accessibility.copyAttributeValue(field, Attribute::numberOfCharacters);
    if (count.error == success && count.value) {
        if (auto* number = std::get_if<int64_t>(&count.value->content); number && *number > longestFieldText)
            return std::nullopt;
    }
    auto value = s_.accessibility.copyAttributeValue(field, Attribute::value);
    if (value.error != success || !value.value || !value.value->text()) return std::nullopt;
    const std::string& text = *value.value->text();
    // Only a text that may be too long is counted in characters.
    if (text.size() > static_cast<size_t>(longestFieldText) &&
        unicode::characterCount(text) > static_cast<size_t>(longestFieldText))
        return std::nullopt;
    return text;
}

void Watcher::acceptSuggestion(const DictionarySuggestion& suggestion) {
    // Both new lists are made before either is stored. With the dictionary stored first, the word
    // is in both lists for a moment rather than in neither.
    auto accepted = DictionaryEdits::accept(suggestion, s_.settings.dictionary.get(), s_.settings.suggestions.get());
    s_.settings.dictionary = std::move(accepted.dictionary);
    s_.settings.suggestions = std::move(accepted.suggestions);
}

void Watcher::dismissSuggestion(const DictionarySuggestion& suggestion) {
    // The suggestion is found by its id and stays in the list, marked as dismissed.
    s_.settings.suggestions = DictionaryEdits::dismiss(suggestion.id, s_.settings.suggestions.get());
}

}  // namespace quendra::Learner
