/*
 * Runs the section with its real model and sheet over fake services and checks the texts, buttons
 * and rows a user would see. Clicks and model calls queue their work on a manual loop, so a test
 * can look at the waiting or busy state before runPending delivers the result. In-place installs
 * always fail here and saves always succeed, which covers the failure line and the finished
 * download. Widgets are searched for afresh after a change, since the sheet may have replaced
 * them.
 */
#include "Sources/Quendra/Updates/PreviousVersionSection.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/CardWidgets/SymbolLine.hpp"
#include "Sources/Quendra/Updates/PreviousVersionRows.hpp"
#include "Sources/Quendra/Updates/PreviousVersionSheet.hpp"

#include <QLabel>
#include <QPushButton>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra {
namespace {

namespace PV = PreviousVersion;
using ::testing::Contains;
using ::testing::ElementsAre;

// The widgets of one class under `root` (the classes carry no meta-object of their own, so
// Qt's own lookup would also return their base classes' other widgets).
template <class T>
std::vector<T*> widgets(QWidget* root) {
    // The cast also accepts derived classes, so asking for QLabel returns a WarnBox too. Results
    // keep the order in which Qt finds the children, and the row and button checks depend on it.
    std::vector<T*> found;
    for (auto* widget : root->findChildren<QWidget*>())
        if (auto* typed = dynamic_cast<T*>(widget)) found.push_back(typed);
    return found;
}

// The fallback sheet derives its "Released" line from the fixed time and length given here:
// 16'126'177 bytes are shown as 16 MB.
PV::Item listedRelease(const std::string& version, std::optional<std::string> note = std::nullopt) {
    return {version, std::nullopt, "2026-11-07T08:30:00Z", *network::URL::parse("https://cdn.example/" + version),
            16'126'177, std::string(88, 'A'), std::move(note)};
}

// The section over fake services on a manual loop; an attempt stays running until the test
// lets it end (`finish`).
class Section : public ::testing::Test {
protected:
    // Qt needs an application object before the first widget is constructed, so this comes before
    // any make().
    Section() { testing::offscreenQtApplication(); }

    PreviousVersionSection& make() {
        PreviousVersionModel::Services services;
        services.currentRunning = [] {
            return PreviousVersionInstaller::Running{"/apps/Quendra", "app.quendra.Quendra", "1.0.21", "7", "k"};
        };
        services.fetch = [this](const PreviousVersionInstaller::Running&) { return answer; };
        services.canReplaceInPlace = [this] { return replaceable; };
        services.installInPlace = [](const PV::Item&, const PreviousVersionInstaller::Running&,
                                     const PreviousVersionModel::StageHandler&) {
            // Throws without reporting a stage, so the step label seen while busy comes from the
            // stage the model sets itself.
            throw PV::failure(PV::FailureKind::incomplete);
        };
        services.saveToDownloads = [](const PV::Item& item, const PreviousVersionInstaller::Running&,
                                      const PreviousVersionModel::StageHandler&) {
            return std::filesystem::path("/home/u/Downloads/Quendra-" + item.version + ".tar.gz");
        };
        services.openSupportPage = [] {};
        services.reveal = [](const std::filesystem::path&) {};
        services.requestTermination = [] {};
        services.exitProcess = [] {};
        // The fixture owns the loop, so the shared pointer's deleter must leave it alone.
        services.worker = std::shared_ptr<foundation::Executor>(&loop, [](foundation::Executor*) {});
        services.main = &loop;
        section = std::make_unique<PreviousVersionSection>(std::move(services));
        return *section;
    }

    // Needs a presented sheet, as the search starts from it. `enabledOnly` tells buttons that are
    // disabled apart from ones that are absent.
    std::vector<std::string> buttons(bool enabledOnly = false) {
        std::vector<std::string> titles;
        for (auto* button : widgets<QPushButton>(section->sheet()))
            if (!enabledOnly || button->isEnabled()) titles.push_back(button->text().toStdString());
        return titles;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> texts;
        for (auto* label : widgets<QLabel>(section->sheet())) texts.push_back(label->text().toStdString());
        return texts;
    }

    quendra::testing::TemporaryHome home;
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    PV::Outcome answer = PV::Versions{{listedRelease("1.0.20", "Known good"), listedRelease("1.0.19")}};
    bool replaceable = true;
    // Declared last so that it is destroyed first, while the loop and the members its fakes read
    // still exist.
    std::unique_ptr<PreviousVersionSection> section;
};

TEST_F(Section, TheButtonAsksOnceThenTheConfirmSheetListsTheReleases) {
    auto& view = make();
    view.button()->click();
    // check announces its change at once, so the button is already disabled before any work has
    // run.
    EXPECT_EQ(view.button()->text().toStdString(), "Looking for versions…");
    EXPECT_FALSE(view.button()->isEnabled());
    loop.runPending();
    EXPECT_EQ(view.button()->text().toStdString(), "Install Previous Version…");
    ASSERT_NE(view.sheet(), nullptr);
    EXPECT_THAT(labels(), Contains("Go back to Quendra 1.0.20?"));
    EXPECT_THAT(buttons(), ElementsAre("Cancel", "Restart as 1.0.20"));
    auto rows = widgets<VersionRow>(view.sheet());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0]->picked());
    EXPECT_TRUE(widgets<WarnBox>(view.sheet()).empty());  // notes sit in the rows
    rows[1]->click();
    // A row's picked state is fixed when it is built, so the new choice shows on a new widget. The
    // pointers in `rows` must not be used after the click.
    EXPECT_THAT(labels(), Contains("Go back to Quendra 1.0.19?"));
    EXPECT_EQ(widgets<VersionRow>(view.sheet())[1]->symbolName(), "largecircle.fill.circle");
}

TEST_F(Section, WhileBusyNothingClosesAndAFailureShowsItsLine) {
    answer = PV::Versions{{listedRelease("1.0.20", "Known good")}};
    auto& view = make();
    view.model().check();
    loop.runPending();
    ASSERT_NE(view.sheet(), nullptr);
    // With a single release there is no list to choose from, and its note moves from a row into
    // the orange box.
    ASSERT_EQ(widgets<WarnBox>(view.sheet()).size(), 1u);
    EXPECT_EQ(widgets<WarnBox>(view.sheet())[0]->text().toStdString(), "Known good");
    view.model().install();
    // The attempt is queued but hasn't run, so the buttons are disabled for as long as the stage
    // is set.
    EXPECT_TRUE(buttons(true).empty());
    EXPECT_THAT(labels(), Contains("Step 1 of 3: Downloading"));
    // Dismissing goes through the model, which refuses while busy and keeps its sheet.
    view.sheet()->reject();
    EXPECT_TRUE(view.model().sheet().has_value());
    loop.runPending();
    auto warnings = widgets<Warning>(view.sheet());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0]->text(), PV::failureText(PV::FailureKind::incomplete));
    // A failure ends the busy state with the sheet still open, so the same install can be started
    // again.
    EXPECT_THAT(buttons(true), ElementsAre("Cancel", "Restart as 1.0.20"));
    view.sheet()->reject();
    EXPECT_FALSE(view.model().sheet().has_value());
    // The section clears its pointer as soon as the model drops the sheet, so this holds before Qt
    // has deleted the widget.
    EXPECT_EQ(view.sheet(), nullptr);
}

TEST_F(Section, TheFallbackSavesAndSaysWhereTheFileIs) {
    replaceable = false;
    answer = PV::Versions{{listedRelease("1.0.20", "Known good")}};
    auto& view = make();
    view.model().check();
    loop.runPending();
    // 1.0.21 is the version reported by the fake currentRunning, not one of the releases offered.
    EXPECT_THAT(labels(), Contains("You're on 1.0.21. This version is the last one before it:"));
    EXPECT_THAT(labels(), Contains("Released 7 Nov 2026 · 16 MB"));
    EXPECT_EQ(widgets<WarnBox>(view.sheet()).size(), 1u);
    // The fake save returns a path without writing a file; the sheet needs just its name for the
    // text below.
    view.model().download("1.0.20");
    loop.runPending();
    auto done = widgets<Done>(view.sheet());
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]->text(), "Quendra-1.0.20.tar.gz is in Downloads. Quit Quendra, open the file and drag Quendra into Applications.");
    // Once the file is saved, these two replace the earlier choices.
    EXPECT_THAT(buttons(), ElementsAre("Show in Files", "Done"));
    EXPECT_THAT(labels(), Contains("Want 1.0.21 back later? Use Check for Updates… or download it from quendra.app."));
}

TEST(StepSegment, StripesDriftOnePeriodEveryEightTenths) {
    EXPECT_DOUBLE_EQ(StepSegment::stripeOffset(0), 0);
    EXPECT_DOUBLE_EQ(StepSegment::stripeOffset(0.4), 10);
    // After a full period the drift is back at 0 instead of 20, which lets the movement repeat
    // without a jump.
    EXPECT_NEAR(StepSegment::stripeOffset(0.8), 0, 1e-9);
}

}  // namespace
}  // namespace quendra
