#pragma once
// The model server's prompt cache warmed for the cleanup before the first dictation. While the
// cleanup may ask the model, the server is asked every few seconds whether it is there; when it
// is (at the start, and again once it comes back after it was away) and works on no request,
// the openings both kinds of cleanup request begin with are sent once (Cleaner::prewarm without
// an app: each set of instructions), so the first dictation finds them read. A server at work
// is left alone and asked again a second later. Everything runs on the warm-up's own thread:
// neither the start nor a change of the setting waits for the server.
#include "Sources/Quendra/Finishing/Cleaner.hpp"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace foundationmodels {
class LocalServerModel;
}

namespace quendra {

class ServerWarmUp {
public:
    // How often the server is asked, and how soon again when it was at work.
    static constexpr double kPollSeconds = 5;
    static constexpr double kBusySeconds = 1;

    explicit ServerWarmUp(foundationmodels::LocalServerModel& model, double pollSeconds = kPollSeconds);
    ~ServerWarmUp();
    ServerWarmUp(const ServerWarmUp&) = delete;
    ServerWarmUp& operator=(const ServerWarmUp&) = delete;

    // Whether the cleanup may ask the model (its level is not literal); off until set.
    void setWanted(bool wanted);

private:
    void run();

    foundationmodels::LocalServerModel& model_;
    const double pollSeconds_;
    Cleaner cleaner_;  // holds the warm-up's sessions until they end or the next warm-up
    std::mutex lock_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool changed_ = false;  // the setting changed while the thread waited
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace quendra
