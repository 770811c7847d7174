// The desktop tests' support and entry: one QApplication for the whole program, whose event
// loop drives the main loop, made only when the servers are there (elsewhere every test skips).
#include <QApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Qt/QtDesktop.hpp"
#include "Platform/Qt/QtRunLoopDriver.hpp"
#include "Platform/Qt/testing/QtTestSupport.hpp"

namespace qtdesktop::testing {
// Written once, before the tests run, and read through haveDesktop(). It stays false when no
// QApplication was made and also when the session bus could not be reached.
bool desktopPresent = false;  // set by main

bool haveDesktop() { return desktopPresent; }

// Tells whether `done` was met in time, so a caller can assert on it. Calls may nest, as in
// clickEntry, where the awaited condition itself waits; each call has its own tick.
bool waitUntil(const std::function<bool()>& done, double seconds) {
    // What is awaited often happens in another process: a tick makes the loop look again.
    auto tick = foundation::RunLoop::main().scheduleRepeating(0.02, [] {});
    bool met = foundation::RunLoop::main().runUntil(done, seconds);
    // The timer repeats until it is invalidated, so leaving it would add one more wakeup every 20
    // milliseconds for each wait made.
    tick.invalidate();
    return met;
}

// Runs a program to its end while the main loop goes on, so that the program can call services of
// this very process. A timeout or a bad exit is recorded as a test failure, and what was printed
// is still returned, without the white space around it.
std::string runProgram(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                       const QByteArray& input, double seconds) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    process.write(input);
    // The channel closes once the input has been written. A program that reads to the end of its
    // input would otherwise wait until the time is up.
    process.closeWriteChannel();
    // waitForFinished() would block this thread and with it any service of ours the program is
    // waiting for; polling the state keeps the loop turning.
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning; }, seconds);
    EXPECT_TRUE(ended) << program.toStdString() << " did not end";
    // A program still running is killed and waited for here, so that it does not outlive the
    // QProcess. The kill then shows as a crash exit, so one timeout is reported by the exit status
    // check as well.
    if (!ended) {
        process.kill();
        process.waitForFinished();
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput().trimmed().toStdString();
}

// Starts a private bus and then the script that takes `name` on it. The order is fixed, as the
// script needs the address the bus prints. When either step fails, why_ holds the reason and
// address_ stays empty.
SilentBusService::SilentBusService(const QString& name)
    : bus_(std::make_unique<QProcess>()), service_(std::make_unique<QProcess>()) {
    // --nofork keeps the daemon as this QProcess's own child, so that killing it ends the bus. The
    // address goes to descriptor 1, its standard output, where the next lines read it.
    bus_->start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!waitUntil([&] { return bus_->canReadLine(); }, 10)) {
        why_ = "no bus daemon";
        return;
    }
    const std::string address = bus_->readLine().trimmed().toStdString();
    // The script is found through QUENDRA_SOURCE_DIR, which the test environment has to set;
    // unset, the path would begin at /Platform.
    service_->start("/usr/bin/python3", {QString(qgetenv("QUENDRA_SOURCE_DIR")) + "/Platform/Qt/testing/silent_bus_service.py",
                                         QString::fromStdString(address), name});
    // The first line the script prints is taken as the sign that it is ready; what the line says
    // is not looked at. A script that ends early is noticed when the 30 seconds are over, and its
    // error output goes into the reason.
    if (!waitUntil([&] { return service_->canReadLine(); }, 30)) {
        why_ = "the silent service did not start: " + service_->readAllStandardError().toStdString();
        return;
    }
    address_ = address;
}

// The service goes before the bus it is connected to. After a failed constructor either process
// may not be running, and both calls then return without effect.
SilentBusService::~SilentBusService() {
    for (QProcess* process : {service_.get(), bus_.get()}) {
        process->kill();
        process->waitForFinished();
    }
}

struct MainLoopGaps::Impl {
    QElapsedTimer sinceTick;
    qint64 longest = 0;
    QTimer ticks;
};

// Finds out how long the main loop was held up: a timer fires every 20 milliseconds and the
// longest time between two ticks is kept. A loop that turns freely gives about 20, one blocked for
// 300 milliseconds gives about 300.
MainLoopGaps::MainLoopGaps() : impl_(std::make_unique<Impl>()) {
    // restart() returns the milliseconds since the last tick and begins the next gap in one step.
    // The raw pointer holds because the timer lives in the same Impl and stops firing when that
    // goes.
    QObject::connect(&impl_->ticks, &QTimer::timeout,
                     [impl = impl_.get()] { impl->longest = std::max(impl->longest, impl->sinceTick.restart()); });
    impl_->ticks.start(20);
    impl_->sinceTick.start();
}

MainLoopGaps::~MainLoopGaps() = default;

qint64 MainLoopGaps::longestMilliseconds() {
    impl_->ticks.stop();
    // The time since the last tick counts too, since a block that has just ended has had no tick
    // to record it: with 25 kept and 400 milliseconds gone by, the answer is 400. The ticks are
    // stopped by then, so a later call would also count the time between the calls.
    return std::max(impl_->longest, impl_->sinceTick.elapsed());
}

// Sends the call from a connection of its own, so that it travels over the bus even when the
// callee is this process. The result may be an error message, so callers look at its type before
// using the arguments.
QDBusMessage callAndWait(const QDBusMessage& call, double seconds, QDBusConnection::BusType bus) {
    // Both probes are opened on the first call, whichever bus it is for, and kept for the rest of
    // the run.
    static QDBusConnection sessionProbe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "session probe");
    static QDBusConnection systemProbe = QDBusConnection::connectToBus(QDBusConnection::SystemBus, "system probe");
    QDBusConnection& probe = bus == QDBusConnection::SystemBus ? systemProbe : sessionProbe;
    QDBusPendingCallWatcher pending(probe.asyncCall(call, static_cast<int>(seconds * 1000)));
    // The reply lands on the bus's own thread; the watcher's signal is what wakes this one.
    bool finished = false;
    QObject::connect(&pending, &QDBusPendingCallWatcher::finished, [&] { finished = true; });
    // One second more than the call's own timeout: for 5 seconds the call gives up after 5000
    // milliseconds and the wait after 6. A silent callee thus ends in an ordinary error reply and
    // not in a reply that is still pending.
    waitUntil([&] { return finished || pending.isFinished(); }, seconds + 1);
    return pending.reply();
}

// A failed call gives the same empty list as a method never called, so a wrong service name looks
// like no calls.
std::vector<QVariantList> mockCalls(const QString& service, const QString& path, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Mock", "GetMethodCalls");
    call << method;
    QDBusMessage reply = callAndWait(call);
    std::vector<QVariantList> calls;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return calls;
    // a(tav): the time of each call and its arguments
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    // Reading moves a position through the message, so each begin needs its matching end and the
    // fields must be taken in the order they were sent.
    list.beginArray();
    while (!list.atEnd()) {
        qulonglong time = 0;
        QVariantList arguments;
        list.beginStructure();
        // The time is not used, but it has to be read to get to the arguments behind it.
        list >> time;
        list.beginArray();
        while (!list.atEnd()) {
            QDBusVariant value;
            list >> value;
            // Taken out of its variant here, so that callers can use toString() and the like
            // directly.
            arguments << value.variant();
        }
        list.endArray();
        list.endStructure();
        calls.push_back(arguments);
    }
    list.endArray();
    return calls;
}

bool emitFromMock(QDBusConnection::BusType bus, const QString& service, const QString& path, const QString& interface,
                  const QString& name, const QString& signature, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, "org.freedesktop.DBus.Mock", "EmitSignal");
    // The list goes out as one argument, an array of variants; `signature` tells the mock which
    // D-Bus types to give the values in the signal.
    call << interface << name << signature << QVariant::fromValue(arguments);
    QDBusMessage reply = callAndWait(call, 5, bus);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
}

namespace {

// One entry of a com.canonical.dbusmenu layout: (ia{sv}av).
LayoutNode readNode(const QDBusArgument& argument) {
    // The fields are read in the order of the structure: id, properties, children. Each child is a
    // variant around another structure of the same form, which Qt hands over unread as a
    // QDBusArgument, and so the function calls itself on it.
    LayoutNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.push_back(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

// A dbusmenu label as a host reads it: "_" marks the access key, the letter after it; "__" is
// one "_".
struct ReadLabel {
    QString text;
    QChar accessKey;  // null for none
};

// "_Quit Quendra" gives the text "Quit Quendra" and the key Q, "Re_do" gives "Redo" and D, and
// "a__b" gives "a_b" without a key.
ReadLabel readLabel(const QString& label) {
    ReadLabel read;
    for (qsizetype at = 0; at < label.size(); ++at) {
        // A "_" at the very end has no letter to mark and stays in the text as it is.
        if (label[at] == '_' && at + 1 < label.size()) {
            ++at;
            // The first marked letter is the access key; later marks are left out of the text but
            // change nothing else.
            if (label[at] != '_' && read.accessKey.isNull()) read.accessKey = label[at].toUpper();
        }
        read.text += label[at];
    }
    return read;
}

// Writes one line for each visible entry below `node`, parents before their children; `node`
// itself gets none. The parts come in a fixed order that the expected lines rely on: check mark,
// label, access key, shortcut, "(off)".
void describe(const LayoutNode& node, const std::string& indent, std::vector<std::string>& lines) {
    for (const auto& child : node.children) {
        // A dbusmenu may leave out a property that has its default value, so each lookup names the
        // value that absence stands for: visible, enabled, not checked.
        const QVariantMap& p = child.properties;
        // This also passes over the whole submenu of a hidden entry.
        if (p.value("visible", true).toBool() == false) continue;
        if (p.value("type").toString() == "separator") {
            lines.push_back(indent + "-");
            continue;
        }
        std::string line = indent;
        if (p.value("toggle-state", 0).toInt() == 1) line += "✓ ";
        const ReadLabel label = readLabel(p.value("label").toString());
        line += label.text.toStdString();
        if (!label.accessKey.isNull()) line += " (access key " + QString(label.accessKey).toStdString() + ")";
        if (p.contains("shortcut")) {
            // aas: one list of key names per chord
            QStringList keys;
            const QDBusArgument chords = p.value("shortcut").value<QDBusArgument>();
            chords.beginArray();
            while (!chords.atEnd()) {
                QStringList chord;
                chords >> chord;
                // One chord of Control, Alt and V becomes "Control+Alt+V"; several chords would
                // follow each other with a space between them.
                keys << chord.join("+");
            }
            chords.endArray();
            line += " [" + keys.join(" ").toStdString() + "]";
        }
        if (!p.value("enabled", true).toBool()) line += " (off)";
        lines.push_back(line);
        // The prefix grows with the depth: "> " in a submenu, "> > " in one inside it.
        if (p.value("children-display").toString() == "submenu") describe(child, indent + "> ", lines);
    }
}

}  // namespace

ExportedMenu layoutOf(const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout");
    // Asks from the root (0), to any depth (-1), for all properties (the empty list of names).
    call << 0 << -1 << QStringList();
    QDBusMessage reply = callAndWait(call);
    ExportedMenu menu;
    // A failure is recorded in the running test and an empty menu returned, so shownLines gives no
    // lines and idOf finds nothing.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        ADD_FAILURE() << "GetLayout failed: " << reply.errorMessage().toStdString();
        return menu;
    }
    menu.revision = reply.arguments()[0].toUInt();
    menu.root = readNode(reply.arguments()[1].value<QDBusArgument>());
    return menu;
}

std::vector<std::string> shownLines(const QString& service) {
    std::vector<std::string> lines;
    describe(layoutOf(service).root, "", lines);
    return lines;
}

// Searches an entry's submenu before its next sibling, and the first match wins. The label is
// compared without its access key mark. 0 can mean "not found" because it is the root's id and the
// root is not compared.
int idOf(const LayoutNode& node, const QString& label) {
    for (const auto& child : node.children) {
        if (readLabel(child.properties.value("label").toString()).text == label) return child.id;
        if (int inner = idOf(child, label)) return inner;
    }
    return 0;
}

// A question the bus daemon does not answer counts as no owner.
bool nameHasOwner(const QString& name) {
    QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameHasOwner");
    ask << name;
    const QDBusMessage reply = callAndWait(ask);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

bool clickEntry(const QString& service, const QString& label) {
    // The click goes to the entry of a layout that has stood still for a moment, as one a person
    // has read: an application still rebuilding its menu while its state settles gives the entry
    // a new id, and a click on the old one is dropped without an error.
    int id = 0;
    waitUntil([&] {
        const unsigned revision = layoutOf(service).revision;
        waitUntil([] { return false; }, 0.3);
        const ExportedMenu menu = layoutOf(service);
        // If the revision went from 7 to 8 during the pause, the id is set back to 0 and the outer
        // wait tries again, for up to 5 seconds. An id found in the first layout could already be
        // out of date.
        id = menu.revision == revision ? idOf(menu.root, label) : 0;
        return id != 0;
    }, 5);
    if (!id) return false;
    QDBusMessage click = QDBusMessage::createMethodCall(service, "/MenuBar", "com.canonical.dbusmenu", "Event");
    click << id << QString("clicked") << QVariant::fromValue(QDBusVariant(0)) << uint(0);
    // An entry that ends the application (Quit) can take it off the bus before it replies.
    return callAndWait(click).type() == QDBusMessage::ReplyMessage || !nameHasOwner(service);
}

namespace {

// The contrast of two colours as people see it (1 to 21), alpha left out.
double colourContrast(const QColor& one, const QColor& other) {
    // The relative luminance of an sRGB colour: each channel is made linear first, then weighted.
    // The weights add up to 1, so black gives 0 and white 1.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double value) {
            return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    const double a = luminance(one), b = luminance(other);
    // The lighter one is put on top, so the order of the arguments does not matter. White with
    // black gives 1.05 / 0.05 = 21, two equal colours give 1.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

}  // namespace

// Judges how an icon stands out on a panel: the lowest contrast of its edge on a white and on a
// black panel, the number of edge pixels, and the share of the icon that contrasts with the edge's
// mean colour.
PanelReading panelReading(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    constexpr int kOpaque = 230;
    // Outside the picture counts as transparent, so an opaque pixel on the picture's border is an
    // edge pixel too.
    const auto alpha = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width() || y >= image.height() ? 0 : image.pixelColor(x, y).alpha();
    };
    PanelReading reading;
    // Starts at the highest contrast there is, so that the first edge pixel can lower it.
    reading.edgeContrast = 21;
    double red = 0, green = 0, blue = 0;
    for (const QColor& panel : {QColor(Qt::white), QColor(Qt::black)}) {
        QImage shown(image.size(), QImage::Format_ARGB32);
        shown.fill(panel);
        QPainter painter(&shown);
        painter.drawImage(0, 0, image);
        painter.end();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // An edge pixel has an alpha of at least 230 itself and a neighbour above, below,
                // left or right that has less. The rest is passed over.
                if (alpha(x, y) < kOpaque || std::min({alpha(x - 1, y), alpha(x + 1, y), alpha(x, y - 1), alpha(x, y + 1)}) >= kOpaque)
                    continue;
                reading.edgeContrast = std::min(reading.edgeContrast, colourContrast(shown.pixelColor(x, y), panel));
                // The edge is the same on both panels, so its pixels are counted and their colours
                // added up in the white round alone. The colours come from the icon itself, not
                // from the blend with the panel.
                if (panel != QColor(Qt::white)) continue;
                ++reading.edgePixels;
                const QColor pixel = image.pixelColor(x, y);
                red += pixel.redF();
                green += pixel.greenF();
                blue += pixel.blueF();
            }
    }
    // A picture without an edge pixel, such as a fully transparent one, gives a default reading;
    // this also keeps the mean below from dividing by 0.
    if (reading.edgePixels == 0) return {};
    const QColor edge = QColor::fromRgbF(float(red / reading.edgePixels), float(green / reading.edgePixels),
                                         float(blue / reading.edgePixels));
    int opaque = 0, glyph = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (alpha(x, y) < 128) continue;
            ++opaque;
            // The comparison adds 1 or 0. With a black edge a white pixel (21) counts and a black
            // one (1) does not; 300 such pixels among 1000 give a share of 0.3. `opaque` is at
            // least 1 here, since an edge pixel exists and its alpha is above 128.
            glyph += colourContrast(image.pixelColor(x, y), edge) >= 3;
        }
    reading.glyphShare = double(glyph) / opaque;
    return reading;
}

// Reads a StatusNotifierItem's icon pictures: an array of width, height and pixel bytes. A value
// of another kind gives an empty list.
std::vector<QImage> trayPixmaps(const QVariant& iconPixmap) {
    std::vector<QImage> pictures;
    if (!iconPixmap.canConvert<QDBusArgument>()) return pictures;
    const QDBusArgument argument = iconPixmap.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // A picture of 22 by 22 has to bring 22 * 22 * 4 = 1936 bytes; one whose size does not fit
        // is left out before a byte of it is read. Its structure has been ended by then, so the
        // next one is read from the right place.
        if (width <= 0 || height <= 0 || width > 1024 || height > 1024 || bytes.size() != qsizetype(width) * height * 4)
            continue;
        QImage picture(width, height, QImage::Format_ARGB32);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + (qsizetype(y) * width + x) * 4;
                // The bytes of a pixel are alpha, red, green, blue in that order, while qRgba
                // takes alpha last. Reading them one by one gives the same colours on machines of
                // either byte order.
                picture.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
            }
        pictures.push_back(std::move(picture));
    }
    argument.endArray();
    return pictures;
}

}  // namespace qtdesktop::testing

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Declared before the driver and so destroyed after it.
    std::unique_ptr<QApplication> application;
    std::unique_ptr<qtdesktop::QtRunLoopDriver> driver;
    // Asked first because QApplication ends the whole process when it finds no display, and then
    // no test could even be skipped.
    if (qtdesktop::graphicalSessionAvailable() && std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        application = std::make_unique<QApplication>(argc, argv);
        // Tests show and hide windows, and the last one to close would otherwise ask the
        // application to quit while later tests still need its loop.
        QApplication::setQuitOnLastWindowClosed(false);
        driver = std::make_unique<qtdesktop::QtRunLoopDriver>(foundation::RunLoop::main());
        // The address may be set with no bus behind it, so the connection itself decides whether
        // the tests run.
        qtdesktop::testing::desktopPresent = QDBusConnection::sessionBus().isConnected();
    }
    int status = RUN_ALL_TESTS();
    // The driver is taken down while the QApplication is still there.
    driver.reset();
    return status;
}
