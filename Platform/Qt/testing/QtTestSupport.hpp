#pragma once
// For the desktop tests: whether the servers of scripts/desktop-test are there (a display and
// a session bus), and calls on the session bus made from a second connection whose replies are
// awaited while the main loop runs, so this process's own services can answer them.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <string>
#include <vector>
#include <functional>
#include <gtest/gtest.h>

namespace qtdesktop::testing {

// The size of the screen scripts/desktop-test gives its X server and headless compositors.
inline constexpr int screenWidth = 1280, screenHeight = 800;

bool haveDesktop();

// Runs the main loop (Qt's) until `done` or the time is up; `done` is also checked every 20 ms,
// for what changes in other processes.
bool waitUntil(const std::function<bool()>& done, double seconds = 5);

// Runs a program to its end with the main loop turning (so this process keeps serving what the
// program asks of it), with `input` on its standard input; its standard output, trimmed. Fails
// the test when it does not exit 0 within the time.
std::string runProgram(const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                       const QByteArray& input = {}, double seconds = 10);

QDBusMessage callAndWait(const QDBusMessage& call, double seconds = 5,
                         QDBusConnection::BusType bus = QDBusConnection::SessionBus);

// The arguments of every call of `method` a python3-dbusmock fake received, oldest first.
std::vector<QVariantList> mockCalls(const QString& service, const QString& path, const QString& method);
// Makes a python3-dbusmock fake send a signal of its own object.
bool emitFromMock(QDBusConnection::BusType bus, const QString& service, const QString& path, const QString& interface,
                  const QString& name, const QString& signature, const QVariantList& arguments);

// A bus daemon of its own with a service on it that owns `name` and never answers (a hung
// notification server, a stuck logind): every call to it waits for its caller's bound.
class SilentBusService {
public:
    explicit SilentBusService(const QString& name);
    ~SilentBusService();
    bool ready() const { return !address_.empty(); }  // false: the test fails with why()
    const std::string& address() const { return address_; }
    std::string why() const { return why_; }

private:
    std::unique_ptr<QProcess> bus_, service_;
    std::string address_, why_;
};

// The longest time the main loop (Qt's) went without turning, by a timer of 20 ms, from its
// making until longest() is asked.
class MainLoopGaps {
public:
    MainLoopGaps();
    ~MainLoopGaps();
    qint64 longestMilliseconds();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A tray item's menu as a tray host reads it (com.canonical.dbusmenu at /MenuBar).
struct LayoutNode {
    int id = 0;
    QVariantMap properties;
    std::vector<LayoutNode> children;
};
struct ExportedMenu {
    uint revision = 0;
    LayoutNode root;
};
ExportedMenu layoutOf(const QString& service);
// What a tray host draws, one line per entry: "-" for a separator, "✓ " before a checked
// entry, the label as it reads (its access key's "_" gone, "__" one "_"), " (access key Q)"
// after it for an access key, " [Control+Q]" for a shortcut, " (off)" after a disabled one,
// "> " before the entries of a submenu.
std::vector<std::string> shownLines(const QString& service);
// The id of the entry whose label reads so (submenus searched too); 0 for none.
int idOf(const LayoutNode& node, const QString& label);
// Whether someone owns that name on the session bus.
bool nameHasOwner(const QString& name);
// Clicks the entry whose label reads so as a tray host does, once the layout has stood still for
// 0.3 s; false when there is none within 5 s or the click was refused.
bool clickEntry(const QString& service, const QString& label);

// How a tray picture reads on a panel of any colour. Its edge is its fully opaque pixels beside
// one that is not: `edgeContrast` is the least contrast (1 to 21, as people see it) an edge
// pixel has with a white or a black panel it lies on, so a ring or a patch of one
// panel's colour around the shape brings it near 1. `glyphShare` is the share of its opaque
// pixels that stand out from the edge's own colour by 3:1 (the glyph inside the shape).
struct PanelReading {
    double edgeContrast = 0, glyphShare = 0;
    int edgePixels = 0;
};
PanelReading panelReading(const QImage& picture);
// The pictures of a StatusNotifierItem's IconPixmap as a host reads them (width, height, ARGB32
// in network byte order); none that do not decode.
std::vector<QImage> trayPixmaps(const QVariant& iconPixmap);

}  // namespace qtdesktop::testing

#define SKIP_WITHOUT_DESKTOP()                   \
    if (!::qtdesktop::testing::haveDesktop()) \
    GTEST_SKIP() << "needs the display and session bus of scripts/desktop-test"
