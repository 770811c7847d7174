/*
 * Runs one update check at a time and keeps its result for observers. check() marks the check as
 * running and posts the blocking fetch to the worker, which only carries the release or the error
 * text back to the main loop. There finished() stores the answer and announces it. The state thus
 * changes on the main loop alone, and a shared flag drops a reply that arrives after the object is
 * gone.
 */
#include "Sources/Quendra/Updates/UpdateCheck.hpp"

#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Dates.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"

namespace quendra {
namespace {

// Release notes longer than this are cut (at a character's start) before they are shown.
constexpr size_t kLongestNotesBytes = 4000;

std::string cutNotes(std::string notes) {
    if (notes.size() <= kLongestNotesBytes) return notes;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is split. If a
    // three-byte character fills bytes 3999 to 4001, byte 4000 is a continuation, end becomes 3999
    // and the whole character goes. The ellipsis is added on top of the limit.
    size_t end = kLongestNotesBytes;
    while (end > 0 && (static_cast<unsigned char>(notes[end]) & 0xC0) == 0x80) --end;
    notes.resize(end);
    return notes + "\u2026";
}

}  // namespace

UpdateCheck::Answer UpdateCheck::answerFor(const std::string& version, const Updater::Release& release) {
    Answer answer;
    if (!release.version || !Updater::isNewer(*release.version, version)) {
        answer.kind = Answer::Kind::upToDate;
        answer.version = version;
        return answer;
    }
    answer.kind = Answer::Kind::newer;
    answer.version = *release.version;
    answer.notes = cutNotes(release.notes.value_or(""));
    answer.downloadPage = Updater::httpsAddress(release.url);
    return answer;
}

UpdateCheck::Services UpdateCheck::standardServices() {
    auto session = std::make_shared<network::HTTPSession>();
    auto& dispatcher = foundation::systemDispatcher();
    return {[session] {
                // Read at each fetch, so a changed setting counts from the next check on.
                const bool share = Settings::shared().shareUsageCounts.get();
                return Updater::latestRelease(*session, UserDefaultsStore::standard(), share);
            },
            dispatcher.makeSerialQueue("Quendra.update-check"), dispatcher.mainLoop(), dispatcher.clock(),
            UserDefaultsStore::standard(), Updater::appVersion()};
}

UpdateCheck& UpdateCheck::shared() {
    // Never deleted, so its destructor doesn't run during the program's exit.
    static UpdateCheck* check = new UpdateCheck(standardServices());
    return *check;
}

UpdateCheck::UpdateCheck(Services services) : services_(std::move(services)) {}

UpdateCheck::~UpdateCheck() { *alive_ = false; }

foundation::Subscription UpdateCheck::onChange(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

std::optional<std::chrono::system_clock::time_point> UpdateCheck::lastChecked() const {
    auto stored = services_.defaults.string(kLastCheckKey);
    return stored ? foundation::parseISO8601(*stored) : std::nullopt;
}

void UpdateCheck::check() {
    if (checking_) return;
    checking_ = true;
    observers_.notify();
    // The worker gets its own copy of the function and a reference to the loop itself, so it needs
    // no member of this object, which may be destroyed while the fetch blocks.
    auto fetch = services_.fetch;
    auto& main = services_.main;
    std::weak_ptr<bool> alive = alive_;
    services_.worker->post([this, fetch, &main, alive] {
        std::optional<Updater::Release> release;
        std::string failure;
        try {
            release = fetch();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // The flag is tested on the main loop, right before the call, because the object can still
        // go away between this post and its turn.
        main.post([this, alive, release = std::move(release), failure = std::move(failure)] {
            if (auto flag = alive.lock(); flag && *flag) finished(release, failure);
        });
    });
}

void UpdateCheck::finished(std::optional<Updater::Release> release, std::string failure) {
    checking_ = false;
    if (release) {
        answer_ = answerFor(services_.version, *release);
        // Written only when the service replied; a failed check leaves the earlier time in place.
        services_.defaults.set(foundation::DefaultsValue(foundation::iso8601UTC(services_.clock.now())), kLastCheckKey);
        appLog("update check: " + Updater::checkUpdateLine(services_.version, release));
    } else {
        Answer failed;
        failed.failure = failure.empty() ? std::string("The update service couldn't be reached.") : failure;
        answer_ = failed;
        appLog("update check failed: " + failed.failure);
    }
    // Comes last: observers run at once and read checking() and answer(), so both must already
    // hold the new state.
    observers_.notify();
}

}  // namespace quendra
