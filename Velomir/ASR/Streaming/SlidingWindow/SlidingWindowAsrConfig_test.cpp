/*
 * Checks the sliding-window settings with worked numbers: seconds to samples, the factories and
 * copying methods, the error texts and the refusals of validate. The refusal test is a table in
 * which each row changes one field of the default record and lists pieces of text expected in the
 * error. The default lengths fill the window limit exactly, so lengthening one of them by a whole
 * sample is enough to cross it.
 */
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrConfig.hpp"
#include "Velomir/ASR/Streaming/SlidingWindow/SlidingWindowAsrError.hpp"

#include "Velomir/Errors/ASRError.hpp"
#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace velomir {
namespace {

TEST(SlidingWindowAsrConfigTest, SecondsBecomeTruncatedSampleCounts) {
    const auto config = SlidingWindowAsrConfig::defaultConfig();
    EXPECT_EQ(config.chunkSamples(), 176000);
    EXPECT_EQ(config.leftContextSamples(), 32000);
    EXPECT_EQ(config.rightContextSamples(), 32000);
    EXPECT_EQ(config.totalWindowSamples(), 240000);
    // 32000.48 samples, cut to 32000.
    EXPECT_EQ(SlidingWindowAsrConfig::samples(2.00003), 32000);
    auto odd = config;
    odd.leftContextSeconds = odd.rightContextSeconds = 0.00009;  // 1.44 samples each
    // Each context is cut to 1 sample before the sum: 1 + 176000 + 1.
    EXPECT_EQ(odd.totalWindowSamples(), 176002);
}

TEST(SlidingWindowAsrConfigTest, FactoriesAndCopies) {
    // Half of 1.5 stays under the one-second cap; half of 4.0 is 2.0 and meets it.
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::custom(1.5, 0.7).hypothesisChunkSeconds, 0.75);
    const auto custom = SlidingWindowAsrConfig::custom(4.0, 0.7);
    EXPECT_DOUBLE_EQ(custom.hypothesisChunkSeconds, 1.0);
    EXPECT_DOUBLE_EQ(custom.confirmationThreshold, 0.7);
    EXPECT_DOUBLE_EQ(custom.chunkSeconds, 4.0);
    EXPECT_DOUBLE_EQ(SlidingWindowAsrConfig::lowLatency().confirmationThreshold, 0.8);

    const auto french = custom.withLanguage(Language::french);
    EXPECT_EQ(french.language, Language::french);
    // Taking the hint away again gives back an equal record, so withLanguage touched nothing else
    // and left custom as it was.
    EXPECT_EQ(french.withLanguage(std::nullopt), custom);
    TdtConfig decoder;
    decoder.maxSymbolsPerStep = 3;
    const auto tuned = french.withTdtConfig(decoder);
    // A setting made by one copying method must survive a later call of the other.
    EXPECT_EQ(tuned.withLanguage(Language::french).tdtConfig, decoder);
    EXPECT_EQ(tuned.language, Language::french);
    EXPECT_EQ(tuned.asrConfig().tdtConfig, decoder);
    EXPECT_EQ(SlidingWindowAsrConfig::defaultConfig().asrConfig(), ASRConfig::defaultConfig());
}

TEST(SlidingWindowAsrErrorTest, DescriptionsNameTheSourceAndTheCause) {
    EXPECT_STREQ(SlidingWindowAsrError::streamAlreadyExists(AudioSource::system).what(),
                 "A stream already exists for source: system");
    EXPECT_STREQ(SlidingWindowAsrError::invalidConfiguration("").what(), "Invalid configuration: ");
    // The text after the prefix comes from the exception inside the pointer.
    const auto failed = SlidingWindowAsrError::modelProcessingFailed(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_STREQ(failed.what(), "Model processing failed: boom");
    EXPECT_EQ(failed.kind(), SlidingWindowAsrError::Case::modelProcessingFailed);
    EXPECT_STREQ(SlidingWindowAsrError::modelsNotLoaded().what(), "ASR models have not been loaded");

    std::map<AudioSource, int> streams{{AudioSource::microphone, 1}, {AudioSource::system, 2}};
    // Two entries show that the sources stay distinct as map keys.
    EXPECT_EQ(streams.size(), 2u);
    EXPECT_NE(AudioSource::microphone, AudioSource::system);
}

TEST(SlidingWindowAsrConfigTest, ValidationNamesTheFieldsAndTheirValues) {
    using SlidingCase = testing::ConfigRefusalCase<SlidingWindowAsrConfig>;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.00001 s gives 0.16 samples and so an empty chunk; NaN fails because the rules are negated
    // comparisons; 1e300 passes the first check and is caught by the window limit; 2.5 s on the
    // right gives 32000 + 176000 + 40000 = 248000 samples.
    testing::expectConfigRefusals<SlidingWindowAsrError>(
        SlidingWindowAsrConfig::defaultConfig(),
        std::vector<SlidingCase>{
            {[](SlidingWindowAsrConfig& c) { c.chunkSeconds = 0.00001; }, {"chunkSeconds = 1e-05s"}},
            {[nan](SlidingWindowAsrConfig& c) { c.chunkSeconds = nan; }, {"chunkSeconds = nan"}},
            {[](SlidingWindowAsrConfig& c) { c.leftContextSeconds = -1; }, {"leftContextSeconds = -1.0s"}},
            {[](SlidingWindowAsrConfig& c) { c.rightContextSeconds = -0.5; }, {"rightContextSeconds = -0.5s"}},
            {[](SlidingWindowAsrConfig& c) { c.chunkSeconds = 1e300; }, {"exceeds the model's maximum input"}},
            {[](SlidingWindowAsrConfig& c) { c.rightContextSeconds = 2.5; }, {"= 15.5s (248000 samples)"}},
            {[](SlidingWindowAsrConfig& c) { c.minContextForConfirmation = -1; },
             {"minContextForConfirmation", "got -1.0"}},
            {[nan](SlidingWindowAsrConfig& c) { c.confirmationThreshold = nan; }, {"confirmationThreshold", "got nan"}},
        });
    // The decoder settings carried along keep their own rules.
    TdtConfig decoder;
    decoder.maxTokensPerChunk = 0;
    // The decoder's ASRError comes through validate unwrapped.
    EXPECT_THROW(SlidingWindowAsrConfig::defaultConfig().withTdtConfig(decoder).validate(), ASRError);
    // Still 2 + 11 + 2 s, exactly 240000 samples: the limit itself is allowed.
    EXPECT_NO_THROW(SlidingWindowAsrConfig::lowLatency().validate());
    EXPECT_EQ(SlidingWindowAsrConfig::custom(4.5, 0.7).describe(), "chunk=4.5s left=2.0s right=2.0s");
}

}  // namespace
}  // namespace velomir
