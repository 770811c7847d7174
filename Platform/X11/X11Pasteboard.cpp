#include "Platform/X11/X11Pasteboard.hpp"

// Qt's headers come before Xlib's, whose macros would break them.
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <qguiapplication_platform.h>
#include <QSocketNotifier>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "Platform/X11/X11EventQueue.hpp"
#include "Platform/Xlib/X11Windows.hpp"

#include <X11/extensions/Xfixes.h>
#include <xcb/xcb.h>

namespace x11desktop {
namespace {

using appkit::PasteboardItem;
using Items = std::vector<std::shared_ptr<PasteboardItem>>;

constexpr int kWriteAttempts = 5;
constexpr const char* kQtText = "text/plain";
// Our text type is Qt's plain text (UTF-8 on X11); every other type keeps its name.
QString qtFormat(const std::string& type) {
    return type == appkit::pasteboardTypeString ? QString(kQtText) : QString::fromStdString(type);
}
std::string ourType(const QString& format) {
    return format == kQtText ? std::string(appkit::pasteboardTypeString) : format.toStdString();
}

// Offers the items' types; each read asks the first item having the type, so a promised type's
// provider sees every read.
class LentMimeData final : public QMimeData {
public:
    explicit LentMimeData(Items items) : items_(std::move(items)) {}

    QStringList formats() const override {
        QStringList formats;
        for (const std::string& type : appkit::offeredTypes(items_))
            if (!formats.contains(qtFormat(type))) formats << qtFormat(type);
        return formats;
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override {
        auto bytes = appkit::readOffered(items_, ourType(format));
        if (!bytes) return {};
        return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }

private:
    Items items_;
};

}  // namespace

struct X11Pasteboard::Impl {
    QClipboard::Mode mode;
    Display* display = nullptr;
    Atom clipboardAtom = None;
    int fixesEvent = 0;
    int64_t count = 0;
    // Qt's own connection's windows: ids under its resource base.
    uint32_t qtIdBase = 0, qtIdMask = 0;
    Items written;           // what we offer while we own the clipboard
    std::unique_ptr<QSocketNotifier> notifier;

    explicit Impl(Selection selection)
        : mode(selection == Selection::primary ? QClipboard::Selection : QClipboard::Clipboard) {
        keepProcessOnXErrors();
        display = XOpenDisplay(nullptr);
        if (!display) throw std::runtime_error("X11 pasteboard: cannot open the display");
        int error = 0;
        if (!XFixesQueryExtension(display, &fixesEvent, &error)) {
            XCloseDisplay(display);
            throw std::runtime_error("X11 pasteboard: the server has no XFixes");
        }
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) {
            XCloseDisplay(display);
            throw std::runtime_error("X11 pasteboard: Qt does not run on X11");
        }
        const xcb_setup_t* setup = xcb_get_setup(x11->connection());
        qtIdBase = setup->resource_id_base;
        qtIdMask = setup->resource_id_mask;
        clipboardAtom = XInternAtom(display, mode == QClipboard::Selection ? "PRIMARY" : "CLIPBOARD", False);
        XFixesSelectSelectionInput(display, DefaultRootWindow(display), clipboardAtom,
                                   XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask);
        XSync(display, False);
        notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { drain(false); });
    }
    ~Impl() {
        notifier.reset();
        XCloseDisplay(display);
    }

    // Owner changes of ours were counted when we made them; every other one moves the count.
    void drain(bool ours) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != fixesEvent + XFixesSelectionNotify) continue;
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
            if (notify.selection != clipboardAtom) continue;
            const bool byUs = ours || (notify.subtype == XFixesSetSelectionOwnerNotify && ownedByQt(notify.owner));
            if (!byUs) {
                ++count;
                written.clear();
            }
        }
    }

    // The server has told of everything sent before this round trip.
    void catchUp(bool ours) {
        XSync(display, False);
        drain(ours);
    }

    // After a question to the server: the owner changes read with its answer are counted on the
    // next loop turn, as the socket notifier would not announce them.
    void drainLater() { drainQueuedLater(display, notifier.get(), [this] { drain(false); }); }

    bool ownedByQt(Window window) const { return window != None && (window & ~Window(qtIdMask)) == qtIdBase; }
    bool weOwn() const { return ownedByQt(XGetSelectionOwner(display, clipboardAtom)); }

    // Qt takes the selection with the last server time it has seen; until it has handled the
    // news of a newer owner, the server ignores it. So a write that did not give Qt the
    // selection is tried again after Qt's events.
    bool offer(Items items) {
        for (int attempt = 0; attempt < kWriteAttempts; ++attempt) {
            QCoreApplication::processEvents();
            QGuiApplication::clipboard()->setMimeData(new LentMimeData(items), mode);
            if (weOwn()) {
                written = std::move(items);
                catchUp(true);
                ++count;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

X11Pasteboard::X11Pasteboard(Selection selection) : impl_(std::make_unique<Impl>(selection)) {}
X11Pasteboard::~X11Pasteboard() = default;

int64_t X11Pasteboard::changeCount() const {
    impl_->catchUp(false);
    return impl_->count;
}

std::vector<std::shared_ptr<PasteboardItem>> X11Pasteboard::items() const {
    impl_->catchUp(false);
    // Our own offer is read from the items, not through the selection, which would count as a
    // read of a promised type.
    const bool ours = impl_->weOwn();
    impl_->drainLater();
    if (ours) return impl_->written;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(impl_->mode);
    if (!data) return {};
    auto item = std::make_shared<PasteboardItem>();
    for (const QString& format : data->formats()) {
        const QByteArray bytes = data->data(format);
        item->setData(ourType(format), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    if (item->types().empty()) return {};
    return {item};
}

int64_t X11Pasteboard::clearContents() {
    // We keep the selection, offering nothing, so the write that follows is one owner change.
    impl_->offer({});
    impl_->drainLater();
    return impl_->count;
}

bool X11Pasteboard::writeObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) {
    Items all = impl_->weOwn() ? impl_->written : Items{};
    all.insert(all.end(), items.begin(), items.end());
    const bool offered = impl_->offer(std::move(all));
    impl_->drainLater();
    return offered;
}

std::optional<std::vector<std::pair<std::string, std::vector<uint8_t>>>> X11Pasteboard::ownedContents() {
    impl_->catchUp(false);
    if (!impl_->weOwn()) return std::nullopt;
    return appkit::offeredContents(impl_->written);
}

std::optional<qtdesktop::KeeperClipboard> keeperClipboard() {
    static int argc = 1;
    static char name[] = "quendra";
    static char* argv[] = {name, nullptr};
    std::shared_ptr<QGuiApplication> application;
    if (!QCoreApplication::instance()) {
        if (!qEnvironmentVariableIsSet("DISPLAY")) return std::nullopt;
        qputenv("QT_QPA_PLATFORM", "xcb");
        application = std::make_shared<QGuiApplication>(argc, argv);
    }
    try {
        auto pasteboard = std::make_shared<X11Pasteboard>();
        return qtdesktop::KeeperClipboard{application, pasteboard, [] { return true; }};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

}  // namespace x11desktop
