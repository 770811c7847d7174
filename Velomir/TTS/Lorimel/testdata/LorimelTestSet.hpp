#pragma once
// For tests: the generated Lorimel set (tools/mlbundle/LorimelBundles.hpp) served by a test hub
// in both variants, with the English G2P models and lexicon in the Kokoro repository; a private
// models folder; and what a call throws as text.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/G2PBundles.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"
#include "tools/mlbundle/LorimelBundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <string>

namespace velomir::testing {

inline constexpr const char* kLorimelNotInitialized = "Lorimel backend is not initialized; call initialize() first.";

class LorimelSetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        for (const auto repo : {Repo::lorimelInt8, Repo::lorimelFp32}) mlbundle::writeLorimelBundles(servedVariant(repo));
        mlbundle::writeG2PBundles(served(Repo::kokoro));
        mlbundle::writeKokoroEnglishLexicon(served(Repo::kokoro, "us_lexicon_cache.json"));
    }
    // The served folder of a variant: the repository's "int8" or "fp32".
    std::filesystem::path servedVariant(Repo repo, const std::string& path = "") const {
        return served(repo, std::string(*subPath(repo))) / path;
    }
    // The models folder a store is given; the variants lie in its "lorimel-8m-coreml".
    std::filesystem::path models() const { return folder.path() / "models"; }
    std::filesystem::path repository(Repo repo = Repo::lorimelInt8) const { return models() / folderName(repo); }
    std::size_t allRequests() const { return hub.requests().size(); }
};

}  // namespace velomir::testing
