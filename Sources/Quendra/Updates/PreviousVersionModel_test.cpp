/*
 * Drives the model through complete flows and checks its sheet, stages, failure text, saved file,
 * quitting and log lines. One manual loop is both worker and main loop, so queued work runs only
 * when a test calls runPending or advance, and the state between a call and its result can be
 * examined. The fakes read answer, replaceable, reports and failWith when they are called, so a
 * test may script them after make() but before the loop runs the work. Counters and `revealed`
 * record what the model asked for.
 */
#include "Sources/Quendra/Updates/PreviousVersionModel.hpp"

#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/Updates/testdata/ReleaseFixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace quendra {
namespace {

using ::testing::HasSubstr;
namespace PV = PreviousVersion;
using Sheet = PreviousVersionModel::Sheet;

// The parse result is dereferenced unchecked, so `version` must leave the address valid. The
// default length equals the total in the scripted download reports.
PV::Item release(const std::string& version, int64_t length = 16'126'177) {
    return {version, std::nullopt, std::nullopt, *network::URL::parse("https://cdn.example/" + version), length,
            std::string(88, 'A'), std::nullopt};
}

// The model on a manual main loop that also serves as its worker, with fakes that record what
// they are asked and report what a test scripts.
class FlowModel : public ::testing::Test {
protected:
    // Replaces the model of an earlier call, so a reference returned before is no longer valid.
    PreviousVersionModel& make() {
        PreviousVersionModel::Services services;
        services.currentRunning = [] {
            return PreviousVersionInstaller::Running{"/apps/Quendra", "app.quendra.Quendra", "1.0.21", "202611080900", "k"};
        };
        services.fetch = [this](const PreviousVersionInstaller::Running&) {
            ++fetches;
            return answer;
        };
        services.canReplaceInPlace = [this] { return replaceable; };
        services.installInPlace = [this](const PV::Item&, const PreviousVersionInstaller::Running&,
                                         const PreviousVersionModel::StageHandler& report) {
            // Stages are reported before the throw, so a failing attempt can show progress first.
            for (const auto& stage : reports) report(stage);
            if (failWith) throw PV::Failure(*failWith);
        };
        services.saveToDownloads = [this](const PV::Item& item, const PreviousVersionInstaller::Running&,
                                          const PreviousVersionModel::StageHandler& report) {
            for (const auto& stage : reports) report(stage);
            if (failWith) throw PV::Failure(*failWith);
            // The name carries the item's version, so the saved path proves which release was
            // handed over.
            return std::filesystem::path("/home/u/Downloads") / ("Quendra-" + item.version + ".tar.gz");
        };
        services.openSupportPage = [this] { ++supportOpened; };
        services.reveal = [this](const std::filesystem::path& file) { revealed = file; };
        services.requestTermination = [this] { ++terminations; };
        services.exitProcess = [this] { ++exits; };
        // The deleter does nothing because the loop is a member of the fixture and must not be
        // freed through this pointer.
        services.worker = std::shared_ptr<foundation::Executor>(&loop, [](foundation::Executor*) {});
        services.main = &loop;
        model = std::make_unique<PreviousVersionModel>(std::move(services));
        // Records a rank for each announcement made while a stage is set, so the same rank appears
        // twice when two changes share it.
        subscription = model->onChange([this] {
            if (model->stage()) seen.push_back(PV::rank(*model->stage()));
        });
        return *model;
    }

    std::string log() { return testing::readBytes(appLogFile()); }

    quendra::testing::TemporaryHome home;
    // Order matters: the loop is built from the clock, and destruction in reverse drops the
    // subscription, then the model, before the loop they use.
    foundation::ManualClock clock;
    foundation::ManualRunLoop loop{clock};
    // Newest first, because the model selects the first release offered.
    PV::Outcome answer = PV::Versions{{release("1.0.20"), release("1.0.19")}};
    bool replaceable = true;
    std::vector<PV::Stage> reports;
    std::optional<std::string> failWith;
    int fetches = 0, supportOpened = 0, terminations = 0, exits = 0;
    std::optional<std::filesystem::path> revealed;
    std::unique_ptr<PreviousVersionModel> model;
    foundation::Subscription subscription;
    std::vector<int> seen;  // the stage ranks, in the order they were shown
};

TEST_F(FlowModel, TwoQuickPressesAskOnceAndTheNewestIsSelected) {
    auto& flow = make();
    flow.check();
    flow.check();
    // The fetch is only queued here. The second press finds the check still running and is
    // dropped.
    EXPECT_TRUE(flow.checking());
    loop.runPending();
    EXPECT_EQ(fetches, 1);
    EXPECT_FALSE(flow.checking());
    EXPECT_EQ(flow.sheet(), Sheet::confirm);
    EXPECT_EQ(flow.selectedItem()->version, "1.0.20");
    flow.pick("1.0.7");  // no longer offered: the first release stands in
    EXPECT_EQ(flow.selectedItem()->version, "1.0.20");
    EXPECT_THAT(log(), HasSubstr("rollback: Install Previous Version pressed on 1.0.21 (build 202611080900)"));
}

TEST_F(FlowModel, AnswersPickTheirSheet) {
    const struct {
        PV::Outcome outcome;
        bool replaceable;
        Sheet sheet;
    } rows[] = {{PV::NoneEligible{}, true, Sheet::noneEligible},
                {PV::Offline{}, true, Sheet::offline},
                {PV::Versions{{release("1.0.20")}}, false, Sheet::fallback}};
    // Each row gets a fresh model. The last one offers a release like the default answer does, but
    // with replacing not possible the sheet is fallback instead of confirm.
    for (const auto& row : rows) {
        answer = row.outcome;
        replaceable = row.replaceable;
        auto& flow = make();
        flow.check();
        loop.runPending();
        EXPECT_EQ(flow.sheet(), row.sheet);
    }
    EXPECT_THAT(log(), HasSubstr("rollback: /apps/Quendra can't be replaced without an admin password; offering the download instead"));
}

TEST_F(FlowModel, TheSheetStaysWhileBusyAndAFailureShowsItsLine) {
    auto& flow = make();
    flow.check();
    loop.runPending();
    reports = {PV::Downloading{5'000'000, 16'126'177}};
    failWith = PV::failureText(PV::FailureKind::incomplete);
    flow.install();
    // install sets the first stage before the worker has run, so the model is busy already.
    ASSERT_TRUE(flow.busy());
    // Each of these four calls would close the sheet, change the choice or fetch again if the
    // model were idle. While a stage is set they change nothing.
    flow.sheetClosed();
    flow.setSheet(std::nullopt);
    flow.pick("1.0.19");
    flow.check();
    EXPECT_EQ(flow.sheet(), Sheet::confirm);
    EXPECT_EQ(flow.selected(), "1.0.20");
    EXPECT_EQ(fetches, 1);
    loop.runPending();
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(flow.failure(), *failWith);
    EXPECT_THAT(log(), HasSubstr("rollback: stopped: The download was incomplete, so nothing was changed. Try again."));
    flow.sheetClosed();
    EXPECT_FALSE(flow.sheet().has_value());
    // The logged name shows the sheet was still confirm when it closed, so the failure had left it
    // open.
    EXPECT_THAT(log(), HasSubstr("rollback: sheet closed (confirm)"));
}

TEST_F(FlowModel, StagesOnlyMoveForwardThenTheAppQuitsForTheHelper) {
    auto& flow = make();
    flow.check();
    loop.runPending();
    reports = {PV::Downloading{100'000, 16'126'177}, PV::Verifying{}, PV::Downloading{20'000'000, 48'000'000},
               PV::Installing{}};
    flow.install();
    loop.runPending();
    // The first 0 is set by install and the second is the first download report. Verifying gives
    // 1, the later download report would fall back to 0 and is dropped, Installing gives 2, and
    // the model adds 3 itself on success.
    EXPECT_EQ(seen, (std::vector<int>{0, 0, 1, 2, 3}));
    EXPECT_EQ(flow.line()->label, "Restarting as 1.0.20…");
    // The steps are spaced out: by 1.5 s the sheet is gone, by 1.8 s termination is requested, and
    // by 3.8 s the process exit follows.
    loop.advance(1.5);
    EXPECT_THAT(log(), HasSubstr("rollback: quitting so 1.0.20 can open"));
    EXPECT_FALSE(flow.sheet().has_value());
    EXPECT_EQ(terminations, 0);
    loop.advance(0.3);
    EXPECT_EQ(terminations, 1);
    EXPECT_EQ(exits, 0);
    // The fake termination only counts, so the process lives on and the forced exit has to step
    // in.
    loop.advance(2);
    EXPECT_EQ(exits, 1);
    EXPECT_THAT(log(), HasSubstr("rollback: still running 2 s after quit; exiting so the helper can swap"));
}

TEST_F(FlowModel, SavingToDownloadsShowsTheFileAndNeverQuits) {
    replaceable = false;
    auto& flow = make();
    flow.check();
    loop.runPending();
    reports = {PV::Verifying{}, PV::Installing{}};
    // Names the second release although the first is selected, so the path checked below shows
    // that the argument decides.
    flow.download("1.0.19");
    EXPECT_EQ(flow.line()->label, "Step 1 of 2: Downloading");
    loop.runPending();
    // Longer than the 3.8 s the quit sequence takes in the test above, so a quit scheduled by
    // mistake would show in the counters.
    loop.advance(5);
    EXPECT_EQ(flow.saved(), std::filesystem::path("/home/u/Downloads/Quendra-1.0.19.tar.gz"));
    EXPECT_FALSE(flow.busy());
    EXPECT_EQ(flow.sheet(), Sheet::fallback);
    EXPECT_EQ(terminations + exits, 0);
    flow.revealSaved();
    EXPECT_EQ(revealed, flow.saved());
    flow.contactSupport();
    EXPECT_EQ(supportOpened, 1);
    EXPECT_FALSE(flow.sheet().has_value());
}

}  // namespace
}  // namespace quendra
