#pragma once
// A check for updates the user asked for (the menu's "Check for Updates…", the General page's
// "Check Now"): asks the update service for its newest release on a worker and tells the answer
// on the main loop: up to date with this version, a newer version with its notes and its
// download page, or the failure in words. Only an https address from the feed is ever offered
// as the download page. The time of the last check that the service answered is kept in the
// user defaults ("lastUpdateCheck", ISO 8601). Nothing is downloaded or installed here: Linux
// users update through their package or the release archive. Main loop only.
#include "Platform/Foundation/Observers.hpp"
#include "Platform/Network/URL.hpp"
#include "Sources/Quendra/Updates/Updater.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class Clock;
class Executor;
class MainLoop;
}  // namespace foundation

namespace quendra {

class KeyValueStore;

class UpdateCheck {
public:
    inline static constexpr const char* kLastCheckKey = "lastUpdateCheck";

    struct Answer {
        enum class Kind { upToDate, newer, failed };
        Kind kind = Kind::failed;
        std::string version;                       // this build's (up to date) or the newer one
        std::string notes;                         // the newer release's, may be empty
        std::optional<network::URL> downloadPage;  // the newer release's https page
        std::string failure;                       // why the check failed
        bool operator==(const Answer&) const = default;
    };
    // The answer for this build's `version` and the service's reply (none published: up to date).
    static Answer answerFor(const std::string& version, const Updater::Release& release);

    struct Services {
        std::function<Updater::Release()> fetch;  // blocking; throws as latestRelease does
        std::shared_ptr<foundation::Executor> worker;
        foundation::MainLoop& main;
        const foundation::Clock& clock;
        KeyValueStore& defaults;
        std::string version;  // this build's
    };
    // The real services: the update service over HTTP, the standard user defaults, the system's
    // clock and main loop; the feed carries the install number only while usage counts are shared.
    static Services standardServices();
    // The one check of the application, made on first use with the standard services.
    static UpdateCheck& shared();

    explicit UpdateCheck(Services services);
    ~UpdateCheck();
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Starts a check unless one runs.
    void check();
    bool checking() const { return checking_; }
    const std::string& version() const { return services_.version; }  // this build's
    // The last check's answer, none before the first ends.
    const std::optional<Answer>& answer() const { return answer_; }
    // When the service last answered (from the user defaults), none before.
    std::optional<std::chrono::system_clock::time_point> lastChecked() const;

    // Announced (immediately) after every change.
    [[nodiscard]] foundation::Subscription onChange(std::function<void()> observer);

private:
    void finished(std::optional<Updater::Release> release, std::string failure);

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    foundation::ObserverList<> observers_;
    bool checking_ = false;
    std::optional<Answer> answer_;
};

}  // namespace quendra
