#include "Velomir/ModelHub/DownloadProgress.hpp"
#include "Velomir/ModelHub/ProgressEmitter.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

namespace velomir {
namespace {

using ::testing::ElementsAre;
using ::testing::Pointwise;
using ::testing::DoubleNear;

struct Recorder {
    std::vector<DownloadProgress> seen;
    ProgressReporter reporter(double weight = 1.0) {
        return {[this](const DownloadProgress& p) { seen.push_back(p); }, weight};
    }
    std::vector<double> fractions() const {
        std::vector<double> out;
        for (const auto& p : seen) out.push_back(p.fractionCompleted);
        return out;
    }
};

TEST(DownloadProgressTest, ConcurrentProgressNeverGoesDown) {
    Recorder recorder;
    ConcurrentProgress progress(recorder.reporter(), 1000, 2);
    progress.updateInFlight(400, 0);
    progress.updateInFlight(200, 1);
    progress.completeFile(0, 500);
    progress.updateInFlight(100, 1);
    EXPECT_THAT(recorder.fractions(), Pointwise(DoubleNear(1e-12), std::vector<double>{0.4, 0.6, 0.7, 0.7}));
    EXPECT_EQ(recorder.seen[0].phase, DownloadPhase::downloading(0, 2));
    EXPECT_EQ(recorder.seen[2].phase, DownloadPhase::downloading(1, 2));
}

TEST(DownloadProgressTest, WithoutAByteTotalOnlyFinishedFilesCount) {
    Recorder recorder;
    ConcurrentProgress progress(recorder.reporter(0.5), 0, 4);
    progress.updateInFlight(100, 0);
    for (int i = 0; i < 4; ++i) progress.completeFile(i, -7);
    EXPECT_THAT(recorder.fractions(), Pointwise(DoubleNear(1e-12), std::vector<double>{0.125, 0.25, 0.375, 0.5}));
    EXPECT_EQ(progress.counters().completedBytes, 0);

    Recorder none;
    ConcurrentProgress empty(none.reporter(0.5), 100, 0);
    empty.updateInFlight(1, 0);
    EXPECT_THAT(none.fractions(), ElementsAre(0.5));
}

TEST(DownloadProgressTest, ReportBytesWeighsTheDownloadPhase) {
    Recorder recorder;
    auto reporter = recorder.reporter(0.5);
    reporter.reportBytes(200, -1, 300, 1000, 1, 3);
    reporter.reportBytes(200, -1, 300, 0, 1, 3);
    reporter.reportBytes(200, -1, 300, 1000, 0, 0);
    reporter.reportBytes(900, -1, 300, 1000, 2, 3);
    EXPECT_THAT(recorder.fractions(), Pointwise(DoubleNear(1e-12), std::vector<double>{0.25, 0.5, 0.5}));
    EXPECT_EQ(recorder.seen[0].phase, DownloadPhase::downloading(1, 3));
}

std::vector<double> drain(ProgressEmitter::Stream& stream) {
    std::vector<double> out;
    while (auto value = stream.next()) out.push_back(*value);
    return out;
}

TEST(ProgressEmitterTest, StreamsStartAtZeroClampAndEndAtOne) {
    ProgressEmitter emitter;
    emitter.report(0.3);  // no stream yet: nothing
    auto first = emitter.stream();
    EXPECT_EQ(emitter.stream(), first);
    emitter.report(1.7);
    emitter.report(-3);
    emitter.finish();
    emitter.finish();
    emitter.fail(std::make_exception_ptr(std::runtime_error("late")));
    EXPECT_THAT(drain(*first), ElementsAre(0.0, 1.0, 0.0, 1.0));

    auto second = emitter.stream();
    EXPECT_NE(second, first);
    emitter.report(0.5);
    emitter.fail(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(second->next(), 0.0);
    EXPECT_EQ(second->next(), 0.5);
    EXPECT_THROW(second->next(), std::runtime_error);
    EXPECT_FALSE(emitter.isActive());
}

}  // namespace
}  // namespace velomir
