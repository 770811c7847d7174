#pragma once
// logind's LidClosed, read from the system bus without ever waiting for it: a read gives the last
// answer and asks again in the background (one question at a time, each given a second), and a
// change logind announces (PropertiesChanged) comes in as it happens. None until logind first
// answers, and without a Qt application, a system bus or logind, or when logind does not have the
// property. Made and read on the main thread, where the answers arrive.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qtdesktop {

class LogindLid {
public:
    // `busAddress` empty: the system bus; else a bus of that address (tests), where `service`
    // answers for logind.
    explicit LogindLid(const std::string& busAddress = {}, const std::string& service = "org.freedesktop.login1");
    ~LogindLid();
    LogindLid(const LogindLid&) = delete;
    LogindLid& operator=(const LogindLid&) = delete;

    std::optional<bool> closed();
    // Called on the main thread when an answer or an announcement differs from what was known.
    void whenChanged(std::function<void()> changed);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace qtdesktop
