#pragma once
// One running application per user: the first start claims the role; a later start learns that
// it is second and hands its arguments (a "quendra://" link, say) to the first one before it
// quits. The Linux backend is a session-bus name (qtdesktop::DBusInstanceChannel in
// Platform/Qt); the in-memory one plays several "instances" inside one test process through a
// shared registry.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

class InstanceChannel {
public:
    virtual ~InstanceChannel() = default;
    // True when this instance is now the running one; false when another holds the role.
    virtual bool claim() = 0;
    // Hands the arguments to the running instance; false when none is listening.
    virtual bool sendToRunningInstance(const std::vector<std::string>& arguments) = 0;
    // What a later start sent: its arguments, and its process id when the channel can tell
    // (the socket's or bus peer's credentials), so links can be traced to who opened them.
    using ArgumentsHandler =
        std::function<void(const std::vector<std::string>& arguments, std::optional<int32_t> senderProcessIdentifier)>;
    // Where the running instance receives what later starts send.
    virtual void onArguments(ArgumentsHandler handler) = 0;
};

class MemoryInstanceRegistry;

class MemoryInstanceChannel final : public InstanceChannel {
public:
    // `processIdentifier`: the process this "instance" plays, given to the running one as the sender.
    explicit MemoryInstanceChannel(std::shared_ptr<MemoryInstanceRegistry> registry,
                                   std::optional<int32_t> processIdentifier = std::nullopt);
    ~MemoryInstanceChannel() override;  // gives the role up
    bool claim() override;
    bool sendToRunningInstance(const std::vector<std::string>& arguments) override;
    void onArguments(ArgumentsHandler handler) override;

private:
    friend class MemoryInstanceRegistry;
    std::shared_ptr<MemoryInstanceRegistry> registry_;
    std::optional<int32_t> processIdentifier_;
    ArgumentsHandler handler_;
};

class MemoryInstanceRegistry {
public:
    static std::shared_ptr<MemoryInstanceRegistry> make() { return std::make_shared<MemoryInstanceRegistry>(); }

private:
    friend class MemoryInstanceChannel;
    MemoryInstanceChannel* running_ = nullptr;
};

}  // namespace foundation
