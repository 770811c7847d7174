// The diarizers' factory (the face's table test, Velomir/Diarizers_test.cpp, diarizes through the
// offline pipeline it makes): each engine's config out of range is refused with its own error
// before anything is fetched; a name none of them has is refused with the names.
#include "Velomir/Engines/SpeakerDiarizers.hpp"

#include "Velomir/Diarization/EndToEnd/Nemotron3/Nemotron3Error.hpp"
#include "Velomir/Engines/UnknownEngineError.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

// A namespace of its own: the folder's other tests share a unity batch with these.
namespace velomir::diarizerfactory {
namespace {

using SpeakerDiarizerFactory = testing::ModelHubTest;

TEST_F(SpeakerDiarizerFactory, RefusesEachEnginesBadConfigBeforeFetchingAndAnUnknownName) {
    struct Case {
        std::string_view engine;
        std::function<void(SpeakerDiarizerConfig&)> breakIt;
        std::function<void(const SpeakerDiarizerConfig&)> ownCheck;  // the engine config's own validate
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> cases = {
        {"offline", [](auto& c) { c.offline.clustering.threshold = -1; }, [](auto& c) { c.offline.validate(); }},
        {"streaming", [&](auto& c) { c.streaming.clusteringThreshold = nan; }, [](auto& c) { c.streaming.validate(); }},
        {"sortformer", [&](auto& c) { c.timeline.onsetThreshold = nan; }, [](auto& c) { c.timeline.validate(); }},
        {"sortformer-offline", [](auto& c) { c.sortformerOffline.sampleRate = 0; },
         [](auto& c) { c.sortformerOffline.validate(); }},
        {"lseend", [&](auto& c) { c.timeline.onsetThreshold = nan; }, [](auto& c) { c.timeline.validate(); }},
        {"nemotron3", [](auto& c) { c.nemotron3.upsampleFactor = 0; }, [](auto& c) { c.nemotron3.validate(); }},
    };
    const auto messageOf = [](const std::function<void()>& call) -> std::string {
        try {
            call();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "no error";
    };
    std::vector<std::string_view> named;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine);
        named.push_back(c.engine);
        SpeakerDiarizerConfig config;
        c.breakIt(config);
        const auto own = messageOf([&] { c.ownCheck(config); });
        EXPECT_NE(own, "no error");
        EXPECT_EQ(messageOf([&] { makeSpeakerDiarizer(c.engine, config); }), own);
        EXPECT_TRUE(hub.requests().empty());
    }
    EXPECT_EQ(named, std::vector(speakerDiarizerNames().begin(), speakerDiarizerNames().end()));
    SpeakerDiarizerConfig config;
    config.nemotron3.upsampleFactor = 0;
    EXPECT_THROW(makeSpeakerDiarizer("nemotron3", config), Nemotron3Error);
    try {
        makeSpeakerDiarizer("pyannote", {});
        ADD_FAILURE() << "made";
    } catch (const UnknownEngineError& error) {
        EXPECT_STREQ(error.what(), "unknown diarizer 'pyannote' (known: offline, streaming, sortformer, sortformer-offline, "
                                   "lseend, nemotron3)");
    }
}

}  // namespace
}  // namespace velomir::diarizerfactory
