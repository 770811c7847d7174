#include "Platform/PulseAudio/PulseAudioHardware.hpp"

#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/PulseAudio/PulseInputQueue.hpp"
#include "Platform/PulseAudio/PulseSession.hpp"

#include <algorithm>

namespace pulsedesktop {

// The queue the test captures of requestMicrophoneAccess run on, off the main loop.
struct PulseAudioHardware::AccessTests {
    foundation::SerialQueue queue{"Quendra.microphoneAccess"};
};

namespace {

// Opens the default input, starts it and waits for its first buffer; the session notes the
// verdict on the way.
bool testCapture(const std::shared_ptr<PulseSession>& session, foundation::Executor& callbacks) {
    auto input = std::make_unique<PulseInputQueue>(session, coreaudio::InputFormat{}, callbacks,
                                                   [](std::span<const float>) {});
    if (input->open(std::nullopt) != 0 || input->start() != 0) return false;
    {
        PulseConnection::Lock lock(session->connection());
        session->connection().waitUntil(
            [&] { return session->authorization() == coreaudio::AuthorizationStatus::authorized || input->hasEnded(); },
            PulseAudioHardware::accessTestSeconds);
    }
    input.reset();
    return session->authorization() == coreaudio::AuthorizationStatus::authorized;
}

}  // namespace

std::unique_ptr<PulseAudioHardware> PulseAudioHardware::connect(foundation::MainLoop& mainLoop,
                                                                std::function<bool()> lidClosed, double timeoutSeconds) {
    auto session = PulseSession::connect(mainLoop, timeoutSeconds);
    if (!session) return nullptr;
    return std::unique_ptr<PulseAudioHardware>(new PulseAudioHardware(std::move(session), std::move(lidClosed)));
}

PulseAudioHardware::PulseAudioHardware(std::shared_ptr<PulseSession> session, std::function<bool()> lidClosed)
    : session_(std::move(session)), lidClosed_(std::move(lidClosed)), accessTests_(std::make_unique<AccessTests>()) {}

// The test queue finishes first: its captures hold the session.
PulseAudioHardware::~PulseAudioHardware() { accessTests_.reset(); }

std::vector<coreaudio::AudioDevice> PulseAudioHardware::devices() const {
    std::vector<coreaudio::AudioDevice> list;
    for (auto& entry : session_->devices()) list.push_back(entry.device);
    return list;
}

std::optional<std::string> PulseAudioHardware::defaultInputUID() const { return session_->defaultInput(); }

bool PulseAudioHardware::isLidClosed() const { return lidClosed_ && lidClosed_(); }

void PulseAudioHardware::lidChanged() { session_->announceLidChange(); }

std::vector<std::string> PulseAudioHardware::connectedBluetoothHeadsets() const {
    auto all = session_->devices();
    auto cardHasMicrophone = [&](uint32_t card) {
        return std::any_of(all.begin(), all.end(), [&](const ServerDevice& entry) {
            return !entry.isOutput && entry.card == card && entry.device.inputChannels > 0;
        });
    };
    std::vector<std::string> names;
    for (const auto& entry : all)
        if (entry.isOutput && entry.device.transport == coreaudio::Transport::bluetooth && entry.device.name &&
            (entry.card == PA_INVALID_INDEX || !cardHasMicrophone(entry.card)))
            names.push_back(*entry.device.name);
    return names;
}

coreaudio::AuthorizationStatus PulseAudioHardware::microphoneAuthorization() const { return session_->authorization(); }

void PulseAudioHardware::requestMicrophoneAccess(std::function<void(bool granted)> completion) {
    auto session = session_;
    auto& tests = accessTests_->queue;
    tests.post([session, &tests, completion = std::move(completion)] {
        bool granted = session->authorization() == coreaudio::AuthorizationStatus::notDetermined
                           ? testCapture(session, tests)
                           : session->authorization() == coreaudio::AuthorizationStatus::authorized;
        session->mainLoop().post([completion, granted] { completion(granted); });
    });
}

foundation::ObserverToken PulseAudioHardware::addChangeListener(std::function<void(coreaudio::HardwareChange)> listener) {
    return session_->changes().addObserver("", [listener = std::move(listener)](const foundation::Notification& n) {
        if (auto* change = n.value<coreaudio::HardwareChange>("change")) listener(*change);
    });
}

coreaudio::OpenedInput PulseAudioHardware::openInput(const std::optional<std::string>& deviceUID,
                                                     const coreaudio::InputFormat& format,
                                                     foundation::Executor& callbackQueue,
                                                     std::function<void(std::span<const float>)> onBuffer) {
    if (deviceUID && !session_->isMicrophone(*deviceUID)) return {coreaudio::deviceNotFoundStatus, nullptr};
    auto input = std::make_unique<PulseInputQueue>(session_, format, callbackQueue, std::move(onBuffer));
    if (int32_t status = input->open(deviceUID); status != 0) return {status, nullptr};
    return {0, std::move(input)};
}

}  // namespace pulsedesktop
