#include "Velomir/TTS/Supertonic/Supertonic3Config.hpp"

#include "Velomir/Foundation/testdata/ConfigRefusal.hpp"
#include "Velomir/TTS/Supertonic/Supertonic3Error.hpp"

#include <gtest/gtest.h>

namespace velomir {
namespace {

TEST(Supertonic3ConfigValidation, RefusesEachSizeBelowOneNamingItsKeyAndValue) {
    using SupertonicCase = testing::ConfigRefusalCase<Supertonic3Config>;
    testing::expectConfigRefusals<Supertonic3Error>(
        Supertonic3Config::defaultConfig(),
        std::vector<SupertonicCase>{
            {[](Supertonic3Config& c) { c.ae.sampleRate = 0; }, {"ae.sample_rate must be at least 1, got 0"}},
            {[](Supertonic3Config& c) { c.ae.baseChunkSize = -512; }, {"ae.base_chunk_size", "got -512"}},
            {[](Supertonic3Config& c) { c.ttl.chunkCompressFactor = 0; }, {"ttl.chunk_compress_factor", "got 0"}},
            {[](Supertonic3Config& c) { c.ttl.latentDim = 0; }, {"ttl.latent_dim", "got 0"}},
        });
    // A file that decodes is not yet a usable one.
    EXPECT_THROW(Supertonic3Config::decode(R"({"ae": {"sample_rate": 0, "base_chunk_size": 512},
                                              "ttl": {"chunk_compress_factor": 6, "latent_dim": 24}})")
                     .validate(),
                 Supertonic3Error);
    EXPECT_EQ(Supertonic3Config::defaultConfig().describe(),
              "ae.sample_rate=44100, ae.base_chunk_size=512, ttl.chunk_compress_factor=6, ttl.latent_dim=24");
}

}  // namespace
}  // namespace velomir
