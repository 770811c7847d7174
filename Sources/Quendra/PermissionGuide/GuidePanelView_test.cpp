/*
 * Runs the panel without a screen and checks what its widgets say and in which colours, then
 * checks the animation's numbers at the borders of their ranges. The views are stills with no
 * guide, so no timer drives them and no click leaves the panel. Since the view rebuilds from a
 * queued call, a test changes the model, calls settle and then looks its widgets up again.
 */
#include "Sources/Quendra/PermissionGuide/GuidePanelView.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/ReadableColor.hpp"
#include "Sources/Quendra/PermissionGuide/GuideAnimation.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"

namespace quendra {
namespace {

// Searches labels only, so a button's caption is not found. A rich label is searched with its
// markup, so words split by a tag do not match.
bool shows(const QWidget& view, const std::string& text) {
    for (const auto* label : view.findChildren<QLabel*>())
        if (label->text().toStdString().find(text) != std::string::npos) return true;
    return false;
}

void settle() {
    // The first round can run the queued rebuild; the further ones take up events which that
    // rebuild posts.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

TEST(GuidePanelView, FoldsItsTroubleSectionAndTurnsIntoTheDoneNotice) {
    testing::offscreenQtApplication();
    GuideModel model(SystemSettingsPane::accessibility, 26, GuideDone::Step::waiting());
    GuidePanelView view(model, nullptr, true);
    EXPECT_EQ(view.width(), 310);
    EXPECT_FALSE(view.animates());
    const auto* path = view.findChild<QLabel*>("pathLine");
    ASSERT_NE(path, nullptr);
    EXPECT_TRUE(path->text().contains(QString("Open") + QChar(0x00A0) + "it" + QChar(0x00A0) + "again"));
    EXPECT_TRUE(shows(view, "Install at-spi2-core (most desktops have it) and log in again"));
    EXPECT_FALSE(shows(view, "password"));  // Linux asks for none
    // Nothing to switch on in a list or drag into one.
    EXPECT_FALSE(shows(view, "Hold the mouse button"));
    EXPECT_FALSE(shows(view, "Drag me"));
    // Taken while folded and at the panel's fixed width, so the later comparison shows growth in
    // height alone.
    const int folded = view.heightForWidth(310);

    // path points into the body that the next settle deletes, so it is not used after this.
    view.findChild<QPushButton*>("troubleTitle")->click();
    settle();
    EXPECT_TRUE(model.troubleOpen());
    EXPECT_TRUE(shows(view, "Install at-spi2-core and log in again."));
    EXPECT_TRUE(shows(view, "1. Quit the app you dictate into."));
    EXPECT_GT(view.heightForWidth(310), folded);

    // The empty time is the clock's epoch, long past, yet the notice stays: the view does not age
    // the step, only GuideDone::next does.
    model.setStep(GuideDone::Step::done({}));
    settle();
    EXPECT_TRUE(shows(view, "Reading fields is on"));
    EXPECT_NE(view.findChild<QPushButton*>("guideOK"), nullptr);
}

// Every text of the guide, its troubles and its done notice reads on the window as body text
// must (4.5:1), in a light palette and a dark one: the colours set on labels and buttons, and those
// in their markup.
TEST(GuidePanelView, EveryTextReadsOnTheWindowInLightAndDarkPalettes) {
    testing::offscreenQtApplication();
    const QPalette before = QApplication::palette();
    QPalette light = before, dark = before;
    light.setColor(QPalette::Window, QColor("#efefef"));
    light.setColor(QPalette::WindowText, Qt::black);
    light.setColor(QPalette::Highlight, QColor("#308cc6"));
    dark.setColor(QPalette::Window, QColor("#353535"));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Highlight, QColor("#2a82da"));
    // Finds text colours given as hex digits. A fill written as "background: #..." does not match,
    // nor does the badge's named white, which stands on the badge and not on the window.
    const QRegularExpression colour("color:\\s*(#[0-9a-fA-F]{6,8})");
    for (const QPalette& palette : {light, dark}) {
        // Set before the view is made, because the colours are written into style sheets and
        // markup as the body is built.
        QApplication::setPalette(palette);
        const QColor window = palette.color(QPalette::Window);
        for (const bool done : {false, true}) {
            GuideModel model(SystemSettingsPane::accessibility, 26, GuideDone::Step::waiting());
            // With the section open, its steps and last resort are checked too.
            model.setTroubleOpen(true);
            if (done) model.setStep(GuideDone::Step::done({}));
            GuidePanelView view(model, nullptr, true);
            settle();
            int colours = 0;
            for (const QWidget* widget : view.findChildren<QWidget*>()) {
                QString styled = widget->styleSheet();
                if (const auto* label = qobject_cast<const QLabel*>(widget)) styled += label->text();
                for (auto match = colour.globalMatch(styled); match.hasNext();) {
                    const QColor text(match.next().captured(1));
                    ++colours;
                    EXPECT_GE(contrastRatio(text, window), readableContrast)
                        << text.name(QColor::HexArgb).toStdString() << " on " << window.name().toStdString() << " in "
                        << widget->objectName().toStdString() << (done ? " (done)" : "");
                }
            }
            // Without this the test would pass when the pattern matched nothing at all.
            EXPECT_GT(colours, 0);
        }
    }
    // The palette belongs to the whole application, so later tests in this process would inherit
    // the dark one.
    QApplication::setPalette(before);
}

TEST(GuideAnimation, PosesAndGhostAtTheirEdges) {
    using namespace GuideAnimation;
    // At 0.42 the second half of the press begins with k = 1, so the scale is 1 - 0.18 = 0.82.
    EXPECT_NEAR(switchPose(0.42).pointerScale, 0.82, 1e-9);
    EXPECT_FALSE(switchPose(0.43).switchOn);
    EXPECT_TRUE(switchPose(0.44).switchOn);
    EXPECT_EQ(switchPose(0.48).pointerScale, 1);
    EXPECT_NEAR(switchPose(0.10).pointerX, 16 - 22 * (0.10 / 0.35), 1e-9);
    EXPECT_NEAR(switchPose(0.10).pointerOpacity, 0.10 / 0.15, 1e-9);
    EXPECT_EQ(switchPose(std::nullopt), (SwitchPose{true, -6, -4, 1, 1}));
    // By 0.8 the slide is complete and the ghost stands still while it fades, so x equals the
    // distance exactly.
    EXPECT_EQ(dragGhost(0.85, 90).x, 90);
    EXPECT_EQ(dragGhost(0.5, -90).opacity, 0.5);
    EXPECT_EQ(dragGhost(std::nullopt, 90), (Ghost{0, 0}));
    EXPECT_NEAR(pulseOpacity(0.5), 0.3, 1e-9);
    EXPECT_EQ(pulseOpacity(std::nullopt), 1);
    EXPECT_FALSE(phase(false, 3.2, std::chrono::system_clock::now()));
}

}  // namespace
}  // namespace quendra
