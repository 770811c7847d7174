#include "Platform/Wayland/EvdevKeys.hpp"

#include <QSocketNotifier>

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Platform/Wayland/SessionProbe.hpp"
#include "Platform/Wayland/UsKeymap.hpp"
#include "Platform/X11/X11KeyTable.hpp"

namespace waylanddesktop {
namespace {

using appkit::Event;
using appkit::EventType;
constexpr uint32_t kXkbOffset = 8;  // xkb key codes are evdev's plus eight
constexpr uint16_t kCapsLock = 57;  // the design's code
constexpr int32_t kRepeat = 2;

}  // namespace

struct EvdevKeyTranslator::Impl {
    UsKeymap keymap;
    std::bitset<KEY_CNT> down;

    uint32_t keysymOf(uint16_t code) const { return keymap.keysymAt(code + kXkbOffset); }

    uint64_t flags() const {
        uint64_t flags = 0;
        for (size_t code = 0; code < down.size(); ++code)
            if (down.test(code))
                if (auto design = x11desktop::designKeyCode(keysymOf(uint16_t(code))))
                    flags |= x11desktop::modifierKeyFlags(*design);
        return flags;
    }
};

EvdevKeyTranslator::EvdevKeyTranslator() : impl_(std::make_unique<Impl>()) {}
EvdevKeyTranslator::~EvdevKeyTranslator() = default;

uint64_t EvdevKeyTranslator::modifierFlags() const { return impl_->flags(); }

std::optional<Event> EvdevKeyTranslator::translate(uint16_t type, uint16_t code, int32_t value) {
    if (type != EV_KEY || code >= KEY_CNT) return std::nullopt;
    const bool press = value != 0;
    // A release of a key that is not down changes nothing.
    if (!press && !impl_->down.test(code)) return std::nullopt;
    const bool repeat = value == kRepeat || (press && impl_->down.test(code));
    impl_->down.set(code, press);
    const uint32_t keysym = impl_->keysymOf(code);
    auto design = x11desktop::designKeyCode(keysym);
    if (!design) return std::nullopt;
    Event event;
    event.keyCode = *design;
    event.modifierFlags = impl_->flags();
    if (x11desktop::isModifierKey(*design)) {
        if (repeat || (*design == kCapsLock && !press)) return std::nullopt;
        event.type = EventType::flagsChanged;
    } else {
        event.type = press ? EventType::keyDown : EventType::keyUp;
        event.isARepeat = repeat;
        event.charactersIgnoringModifiers = x11desktop::charactersOfKeysym(keysym);
    }
    return event;
}

void EvdevKeyStream::feed(const uint8_t* bytes, size_t count) {
    partial_.insert(partial_.end(), bytes, bytes + count);
    size_t used = 0;
    while (partial_.size() - used >= sizeof(input_event)) {
        input_event record;
        std::memcpy(&record, partial_.data() + used, sizeof record);
        used += sizeof record;
        if (auto event = translator_.translate(record.type, record.code, record.value)) sink_(*event);
    }
    partial_.erase(partial_.begin(), partial_.begin() + std::ptrdiff_t(used));
}

struct EvdevKeyboard::Impl {
    struct Device {
        libevdev* evdev = nullptr;
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
    };
    EvdevKeyTranslator translator;
    std::function<void(const Event&)> sink;
    std::vector<std::unique_ptr<Device>> devices;

    ~Impl() {
        for (auto& device : devices) {
            device->notifier.reset();
            libevdev_free(device->evdev);
            close(device->fd);
        }
    }

    void drain(Device& device) {
        input_event record;
        unsigned flag = LIBEVDEV_READ_FLAG_NORMAL;
        for (;;) {
            const int status = libevdev_next_event(device.evdev, flag, &record);
            if (status == LIBEVDEV_READ_STATUS_SYNC) {
                flag = LIBEVDEV_READ_FLAG_SYNC;  // events were dropped: libevdev replays the state
            } else if (status == -EAGAIN && flag == LIBEVDEV_READ_FLAG_SYNC) {
                flag = LIBEVDEV_READ_FLAG_NORMAL;
                continue;
            } else if (status != LIBEVDEV_READ_STATUS_SUCCESS) {
                return;
            }
            if (auto event = translator.translate(record.type, record.code, record.value)) sink(*event);
        }
    }
};

EvdevKeyboard::EvdevKeyboard(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
EvdevKeyboard::~EvdevKeyboard() = default;

std::unique_ptr<EvdevKeyboard> EvdevKeyboard::open(bool optedIn, std::function<void(const Event&)> sink,
                                                   std::string& problem, const std::string& folder) {
    if (!optedIn) {
        problem = "evdev keys are switched off";
        return nullptr;
    }
    if (!processIsInInputGroup()) {
        problem = notInInputGroupMessage();
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->sink = std::move(sink);
    if (DIR* listing = opendir(folder.c_str())) {
        while (dirent* entry = readdir(listing)) {
            if (std::strncmp(entry->d_name, "event", 5) != 0) continue;
            const int fd = ::open((folder + "/" + entry->d_name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            libevdev* evdev = nullptr;
            // A keyboard has letter keys; mice, switches and our own virtual devices are left out.
            if (libevdev_new_from_fd(fd, &evdev) != 0 || !libevdev_has_event_code(evdev, EV_KEY, KEY_A) ||
                !libevdev_has_event_code(evdev, EV_KEY, KEY_SPACE)) {
                if (evdev) libevdev_free(evdev);
                close(fd);
                continue;
            }
            auto device = std::make_unique<Impl::Device>();
            device->evdev = evdev;
            device->fd = fd;
            device->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(device->notifier.get(), &QSocketNotifier::activated,
                             [impl = impl.get(), raw = device.get()] { impl->drain(*raw); });
            impl->devices.push_back(std::move(device));
        }
        closedir(listing);
    }
    if (impl->devices.empty()) {
        problem = "no keyboard under " + folder + " can be read";
        return nullptr;
    }
    return std::unique_ptr<EvdevKeyboard>(new EvdevKeyboard(std::move(impl)));
}

uint64_t EvdevKeyboard::modifierFlags() const { return impl_->translator.modifierFlags(); }

std::vector<std::string> EvdevKeyboard::deviceNames() const {
    std::vector<std::string> names;
    for (const auto& device : impl_->devices) names.emplace_back(libevdev_get_name(device->evdev));
    return names;
}

}  // namespace waylanddesktop
