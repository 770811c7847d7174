#pragma once
// One running instance per user session: the running instance owns the session-bus name
// app.quendra.Quendra (never queued for, never replaced) and serves HandleArguments(as) at
// /app/quendra/Quendra; a later start that finds the name taken calls that method with its
// arguments. A call from a connection of another user is refused and never reaches the handler.
// Of one call the handler gets at most the first 64 arguments of at most 4 KiB each; the rest
// is refused with one report line.
// Without a session bus there is nothing to share: claim() reports it and answers true, so the
// application runs alone.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Foundation/SingleInstance.hpp"

namespace qtdesktop {

class DBusInstanceChannel final : public foundation::InstanceChannel {
public:
    static constexpr const char* serviceName = "app.quendra.Quendra";
    static constexpr const char* objectPath = "/app/quendra/Quendra";
    static constexpr const char* interfaceName = "app.quendra.Quendra.Instance";
    static constexpr int maximumArguments = 64;
    static constexpr int maximumArgumentBytes = 4096;

    explicit DBusInstanceChannel(std::function<void(const std::string&)> report);
    ~DBusInstanceChannel() override;  // gives the name up
    bool claim() override;
    bool sendToRunningInstance(const std::vector<std::string>& arguments) override;
    void onArguments(ArgumentsHandler handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qtdesktop
