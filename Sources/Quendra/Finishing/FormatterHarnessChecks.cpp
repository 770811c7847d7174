// The harness's checks of the language-model formatter: its time limit against fake slow models,
// and which sentences a self-correction sends to the model.
#include <chrono>
#include <memory>
#include <thread>

#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/Cleaner.hpp"
#include "Sources/Quendra/Finishing/FinishingSelfTest.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"

namespace quendra::SelfTest {
namespace {

// A fake model that answers after `delay`, applying the spoken correction and adding a word.
Cleaner::TestFormatter fakeModel(std::chrono::milliseconds delay) {
    return [delay](const std::string& text) {
        std::this_thread::sleep_for(delay);
        return unicode::replacingOccurrences(text, "Tuesday, no wait, ", "") + " Okay.";
    };
}

}  // namespace

bool formatterTimeLimitChecks() {
    int failures = 0;
    const std::string text = "Move it to Tuesday, no wait, Thursday.";
    Cleaner cleaner;

    setTimeLimitOverride(1.0);
    Cleaner::setTestFormatter(fakeModel(std::chrono::milliseconds(3000)));
    auto started = std::chrono::steady_clock::now();
    auto slow = cleaner.clean(text, CleanupLevel::light, "Notes", false);
    double seconds = foundation::secondsSince(started);
    expectBool("formatter time limit: a model slower than the limit gives up at the limit", seconds < 1.5, true,
               failures);
    expectString("formatter time limit: the rules text is pasted", slow.text, applyRules(text), failures);
    expectString("formatter time limit: the note names the limit", slow.note.value_or(""),
                 "timed out after 1.0 s", failures);

    Cleaner::setTestFormatter(fakeModel(std::chrono::milliseconds(100)));
    auto fast = cleaner.clean(text, CleanupLevel::light, "Notes", false);
    expectBool("formatter time limit: a model within the limit is used", fast.ok, true, failures);

    Cleaner::setTestFormatter({});
    setTimeLimitOverride(std::nullopt);
    return failures == 0;
}

bool correctionWindowChecks() {
    int failures = 0;
    auto log = std::make_shared<CallLog>();
    Cleaner::setTestFormatter([log](const std::string& text) {
        std::lock_guard guard(log->lock);
        log->items.push_back(text);
        return text;
    });
    setTimeLimitOverride(3.5);
    Cleaner cleaner;
    cleaner.clean("The garden needs water every day. We planted the roses on Monday. The shed gets painted on "
                  "Tuesday, no wait, on Thursday. The fence stays as it is for now. Then we rest.",
                  CleanupLevel::light, "Notes", false);
    std::vector<std::string> calls;
    {
        std::lock_guard guard(log->lock);
        calls = log->items;
    }
    expectString("correction window: one call", std::to_string(calls.size()), "1", failures);
    expectString("correction window: the cue sentence and the one before", calls.empty() ? "" : calls[0],
                 "We planted the roses on Monday. The shed gets painted on Tuesday, no wait, on Thursday.", failures);
    Cleaner::setTestFormatter({});
    setTimeLimitOverride(std::nullopt);
    return failures == 0;
}

}  // namespace quendra::SelfTest
