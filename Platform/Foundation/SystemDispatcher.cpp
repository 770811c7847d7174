/*
 * Binds the Dispatcher interface to the real clock, main loop and serial queues; the clock and
 * loop are shared, while each makeSerialQueue call starts a separate queue.
 */
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"

namespace foundation {
namespace {

class SystemDispatcher final : public Dispatcher {
public:
    Clock& clock() override { return SystemClock::shared(); }
    MainLoop& mainLoop() override { return RunLoop::main(); }
    std::shared_ptr<Executor> makeSerialQueue(std::string label) override {
        return std::make_shared<SerialQueue>(std::move(label));
    }
};

}  // namespace

Dispatcher& systemDispatcher() {
    // Built on first use, which C++ makes thread-safe.
    static SystemDispatcher dispatcher;
    return dispatcher;
}

}  // namespace foundation
