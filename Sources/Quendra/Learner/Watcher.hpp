#pragma once
// The correction learner: after a paste it watches the front app's focused text field through
// accessibility, and when the user pauses typing, when a new recording starts and once more a
// minute after the paste, it compares the field with what was pasted. Corrections become
// lines of the learned-context log, suggestions and, at their second sighting, dictionary words
// added by themselves, announced through the word-notice board. It also carries the suggestion
// cards' Add and Ignore.
//
// Looks, polls and field reads run on the serial queue "Quendra.learner"; learning, the settings
// updates, the files and the notices run on the main loop. Secure fields and fields over
// 200,000 characters are never read. Lives for the whole run.
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/Learning/Corrections.hpp"
#include "Sources/Quendra/Learning/DictionaryAutoAdd.hpp"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation

namespace quendra {

class EnhancedAccessibility;
class Settings;
class WordNoticeBoard;

namespace Learner {

class Watcher {
public:
    struct Services {
        accessibility::AccessibilityService& accessibility;
        foundation::Dispatcher& dispatcher;  // the clock, the main loop and the learner's queue
        Settings& settings;                  // storing its lists writes dictionary.json and suggestions.json
        WordNoticeBoard& notices;
        EnhancedAccessibility& enhancedAccessibility;
        const std::atomic<bool>& appBusy;  // a dictation is being recorded or processed
        WordTest wordTest;                 // the special-word rule over the known words
        std::filesystem::path dataFolder;  // where learned-context.jsonl lies
    };

    // One watched paste.
    struct Watch {
        accessibility::Element element;
        std::string inserted;
        std::string before;  // the field's text at the first look; holds `inserted`
        std::string app;
        foundation::Date at;  // identifies the watch
        std::string seen;     // the field's text at the latest poll
        std::optional<foundation::Date> changedAt;
        std::string looked;   // the text the last pause check was started for
    };

    explicit Watcher(Services services);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Main loop, right after a successful paste into `app` (the front app's name).
    void startWatching(const std::string& inserted, const std::string& app, std::optional<int32_t> pid);
    // Any thread: compares the watched field now (a recording starts, the typing paused, the
    // final check).
    void checkWatchedField();
    // The suggestion cards' actions. Main loop.
    void acceptSuggestion(const DictionarySuggestion& suggestion);
    void dismissSuggestion(const DictionarySuggestion& suggestion);

private:
    void firstLook(std::optional<int32_t> pid, std::string app, std::string inserted, int tries);
    void lookAtField(accessibility::Element field, std::string app, std::string inserted, int tries);
    void waitForFocus(int32_t pid, std::string app, std::string inserted, int tries, double deadline);
    void pollField(foundation::Date since);
    void learnFromField(const Watch& watch, const std::string& text);
    void learn(const std::vector<Correction>& corrections, const std::vector<DictionaryAutoAdd::Counted>& previous,
               foundation::Date at, const std::string& app);

    std::optional<accessibility::Element> focusedElement(const accessibility::Element& application);
    std::optional<accessibility::Element> textFieldIfReadable(const accessibility::Element& field);
    std::optional<std::string> fieldText(const accessibility::Element& field);
    void noTextField(const std::string& app);
    // Runs `work` on the learner queue (after `seconds`) while this watcher exists.
    foundation::TimerHandle onQueue(double seconds, std::function<void(Watcher&)> work);
    void onMain(std::function<void(Watcher&)> work);

    Services s_;
    std::shared_ptr<foundation::Executor> queue_;
    std::shared_ptr<Watcher*> self_;
    // Learner queue only.
    std::optional<Watch> watch_;
    std::vector<int32_t> manualAccessibilityPids_;
    // Main loop only.
    std::optional<std::pair<foundation::Date, std::vector<DictionaryAutoAdd::Counted>>> lastCounted_;
    foundation::TimerHandle finalCheck_;
};

}  // namespace Learner
}  // namespace quendra
