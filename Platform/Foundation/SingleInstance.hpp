#pragma once
// One running application per user: the first start claims the role; a later start learns that
// it is second and hands its arguments (a "quendra://" link, say) to the first one before it
// quits. The Linux backend is a session-bus name (qtdesktop::DBusInstanceChannel in
// Platform/Qt); the in-memory one plays several "instances" inside one test process through a
// shared registry.
#include <functional>
#include <memory>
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
    // Where the running instance receives what later starts send.
    virtual void onArguments(std::function<void(const std::vector<std::string>&)> handler) = 0;
};

class MemoryInstanceRegistry;

class MemoryInstanceChannel final : public InstanceChannel {
public:
    explicit MemoryInstanceChannel(std::shared_ptr<MemoryInstanceRegistry> registry);
    ~MemoryInstanceChannel() override;  // gives the role up
    bool claim() override;
    bool sendToRunningInstance(const std::vector<std::string>& arguments) override;
    void onArguments(std::function<void(const std::vector<std::string>&)> handler) override;

private:
    friend class MemoryInstanceRegistry;
    std::shared_ptr<MemoryInstanceRegistry> registry_;
    std::function<void(const std::vector<std::string>&)> handler_;
};

class MemoryInstanceRegistry {
public:
    static std::shared_ptr<MemoryInstanceRegistry> make() { return std::make_shared<MemoryInstanceRegistry>(); }

private:
    friend class MemoryInstanceChannel;
    MemoryInstanceChannel* running_ = nullptr;
};

}  // namespace foundation
