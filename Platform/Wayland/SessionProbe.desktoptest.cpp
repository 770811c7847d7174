// The probe against real compositors: headless sway has every protocol the backends use,
// headless weston none of them.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "Platform/Qt/testing/QtTestSupport.hpp"
#include "Platform/Wayland/SessionProbe.hpp"
#include "Platform/Wayland/testing/WaylandTestSupport.hpp"

namespace waylanddesktop {
namespace {

using testing::swayDisplay;
using testing::westonDisplay;

// Runs the whole path against a live compositor: probe, choice, then log line.
TEST(SessionProbeOnCompositors, SwayOffersEveryProtocolTheBackendsUse) {
    SKIP_WITHOUT_SWAY();
    const SessionFindings findings = probeSession({.waylandDisplay = swayDisplay()});
    // Stops the test here when the connection failed, printing the probe's reason, since every
    // later check would fail only as a consequence.
    ASSERT_EQ(findings.waylandDisplay, swayDisplay()) << findings.waylandProblem;
    EXPECT_TRUE(missingGlobals(findings).empty());
    const BackendChoice choice = chooseBackends(findings);
    // missingGlobals is satisfied by either data-control protocol, so this line is what pins down
    // that the wlr one is in use.
    EXPECT_EQ(choice.clipboard, ClipboardBackend::wlrDataControl);
    EXPECT_EQ(choice.posting, PostingBackend::virtualKeyboard);
    EXPECT_EQ(choice.bar, BarBackend::layerShell);
    EXPECT_EQ(choice.frontApp, FrontAppBackend::foreignToplevel);
    const std::string line = probeLogLine(findings, choice);
    // Only fragments are compared. Apart from the virtual keyboard's, the version numbers are left
    // open after the "v", so a compositor announcing a newer version still passes.
    for (const char* found : {"virtual-keyboard v1", "data-control (wlr v", "layer-shell v", "foreign-toplevel v",
                              "; missing none;", "clipboard: data-control (wlr)", "posting: virtual keyboard",
                              "bar: layer-shell overlay, front app: foreign-toplevel"})
        EXPECT_NE(line.find(found), std::string::npos) << found << " not in: " << line;
}

// The opposite end from sway: each service has to reach its fallback, and the list of what is
// missing has to keep its order.
TEST(SessionProbeOnCompositors, WestonOffersNoneAndTheFindingsNameWhatIsMissing) {
    SKIP_WITHOUT_WESTON();
    const SessionFindings findings = probeSession({.waylandDisplay = westonDisplay()});
    ASSERT_EQ(findings.waylandDisplay, westonDisplay()) << findings.waylandProblem;
    // Compares the full vector, so both the names and their order are fixed; the log line checked
    // below joins the same list.
    EXPECT_EQ(missingGlobals(findings),
              (std::vector<std::string>{"virtual-keyboard", "data-control", "layer-shell", "foreign-toplevel"}));
    const BackendChoice choice = chooseBackends(findings);
    EXPECT_EQ(choice.posting, PostingBackend::none);
    EXPECT_EQ(choice.frontApp, FrontAppBackend::accessibility);
    const std::string line = probeLogLine(findings, choice);
    EXPECT_NE(line.find("found none; missing virtual-keyboard, data-control, layer-shell, foreign-toplevel;"),
              std::string::npos)
        << line;
    EXPECT_NE(line.find("posting: none"), std::string::npos) << line;
}

TEST(SessionProbeOnCompositors, ACompositorThatIsNotThereIsAFindingNotAFailure) {
    SKIP_WITHOUT_WESTON();
    // Derived from the running compositor's display name, so the name is well formed but nothing
    // is expected to listen on it.
    const std::string gone = westonDisplay() + "-gone";
    const SessionFindings findings = probeSession({.waylandDisplay = gone});
    // probeSession catches the connection error, so the display stays empty and the reason is kept
    // as text. That text has to contain the name that was tried.
    EXPECT_FALSE(findings.waylandDisplay);
    EXPECT_NE(findings.waylandProblem.find(gone), std::string::npos) << findings.waylandProblem;
    const std::string line = probeLogLine(findings, chooseBackends(findings));
    EXPECT_NE(line.find("no Wayland compositor (no Wayland compositor answers"), std::string::npos) << line;
}

TEST(SessionProbeOnCompositors, ThePortalsInterfacesAreFoundWithTheirVersions) {
    SKIP_WITHOUT_SWAY();
    // Has to be started before the probe, which asks the portal once and does not wait for one to
    // appear. No bus address is passed, so the probe looks on the session bus.
    testing::FakePortal portal;
    ASSERT_TRUE(portal.started());
    const SessionFindings findings = probeSession({.waylandDisplay = swayDisplay()});
    EXPECT_EQ(findings.globalShortcutsPortal, 1u);
    EXPECT_EQ(findings.remoteDesktopPortal, 2u);
    const BackendChoice choice = chooseBackends(findings);
    // Listed is not given: the portal is asked, the links stay until it has given a shortcut.
    EXPECT_EQ(choice.keys, KeysBackend::links);
    // The two checks belong together: a listed portal sets the flag but leaves the keys backend
    // alone.
    EXPECT_TRUE(choice.askGlobalShortcuts);
    EXPECT_NE(probeLogLine(findings, choice).find("portal GlobalShortcuts v1, RemoteDesktop v2;"), std::string::npos);
}

// A portal that owns its name but never answers holds the start for one bound, not one for each
// of its questions.
TEST(SessionProbeOnCompositors, APortalThatNeverAnswersHoldsTheStartForOneBound) {
    SKIP_WITHOUT_SWAY();
    qtdesktop::testing::SilentBusService portal("org.freedesktop.portal.Desktop");
    ASSERT_TRUE(portal.ready()) << portal.why();
    // One second instead of the default two keeps the test short.
    const double bound = 1;
    QElapsedTimer probing;
    probing.start();
    const SessionFindings findings =
        probeSession({.waylandDisplay = swayDisplay(), .portalTimeoutSeconds = bound, .portalBusAddress = portal.address()});
    // Read before the checks so that only the probe is timed.
    const qint64 took = probing.elapsed();
    RecordProperty("probeMs", int(took));
    // The limit is 1600 ms. One shared bound takes about 1000 ms and leaves room for a slow
    // machine, while two questions waiting one after the other would take about 2000 ms and fail.
    EXPECT_LT(took, 1000 * bound * 1.6);
    EXPECT_FALSE(findings.globalShortcutsPortal);
    EXPECT_FALSE(findings.remoteDesktopPortal);
    EXPECT_TRUE(findings.wlrDataControl);  // the compositor's part is there all the same
}

}  // namespace
}  // namespace waylanddesktop
