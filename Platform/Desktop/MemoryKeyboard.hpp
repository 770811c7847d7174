#pragma once
// Keys on the in-memory desktop. A posted key goes to the target app (or the front one) as the
// Linux chord the shortcut table gives, and the app acts on it (Ctrl+V pastes), at once or
// after its key response time on the main loop. What the user types (simulate) moves the
// modifier state and reaches the monitors on the main loop: the local ones while this
// application is in front, the global ones otherwise. Local monitors are
// chained in the order they were added: each gets what the one before returned, and one that
// returns nothing swallows the event (kept in swallowedEvents for tests).
#include <map>
#include <memory>
#include <vector>

#include "Platform/AppKit/Events.hpp"

namespace foundation {
class MainLoop;
}

namespace desktop {

class DesktopModel;

class MemoryKeyboard final : public appkit::KeyboardEvents {
public:
    MemoryKeyboard(DesktopModel& model, foundation::MainLoop& loop, int32_t ownPid)
        : model_(model), loop_(loop), ownPid_(ownPid) {}
    void setCanPostEvents(bool allowed) { canPost_ = allowed; }
    void setModifierFlags(uint64_t flags) { flags_ = flags; }
    // Text is typed as keys instead of pasted (a desktop with no clipboard other apps read);
    // `refusal` answers every typing instead (none: the front app's field gets the text).
    void setTypesText(bool types, std::optional<appkit::TypingOutcome> refusal = std::nullopt) {
        typesText_ = types;
        typingRefusal_ = std::move(refusal);
    }
    // The user did something: flags changes set the modifier state; monitors hear of it.
    void simulate(const appkit::Event& event);
    const std::vector<appkit::Event>& swallowedEvents() const { return *swallowed_; }

    uint64_t modifierFlags() const override { return flags_; }
    bool canPostEvents() const override { return canPost_; }
    bool postKey(std::optional<int32_t> processIdentifier, uint16_t keyCode, bool keyDown, uint64_t flags) override;
    appkit::PasteSource pasteSource() const override;
    bool typesText() const override { return typesText_; }
    void typeText(const std::string& text, std::function<void(const appkit::TypingOutcome&)> done) override;
    [[nodiscard]] foundation::ObserverToken addGlobalMonitor(appkit::EventMask mask,
                                                             std::function<void(const appkit::Event&)> handler) override;
    [[nodiscard]] foundation::ObserverToken addLocalMonitor(
        appkit::EventMask mask, std::function<std::optional<appkit::Event>(const appkit::Event&)> handler) override;

private:
    struct Monitor {
        appkit::EventMask mask;
        bool local;
        std::function<std::optional<appkit::Event>(const appkit::Event&)> handler;
    };
    foundation::ObserverToken addMonitor(Monitor monitor);

    DesktopModel& model_;
    foundation::MainLoop& loop_;
    int32_t ownPid_;
    bool canPost_ = true;
    bool typesText_ = false;
    std::optional<appkit::TypingOutcome> typingRefusal_;
    uint64_t flags_ = 0;
    std::shared_ptr<std::map<uint64_t, Monitor>> monitors_ = std::make_shared<std::map<uint64_t, Monitor>>();
    uint64_t nextMonitor_ = 1;
    std::shared_ptr<std::vector<appkit::Event>> swallowed_ = std::make_shared<std::vector<appkit::Event>>();
};

}  // namespace desktop
