#pragma once
// For tests: the generated Kokoro repository (tools/mlbundle/KokoroBundles.hpp) served by a test
// hub, a private models folder, and what a call throws as text.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneV3Assets.hpp"
#include "tools/mlbundle/KokoroBundles.hpp"
#include "tools/mlbundle/KokoroV3Bundles.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <string>

namespace velomir::testing {

class KokoroAneSetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writeKokoroRepository(served(Repo::kokoro));
    }
    std::filesystem::path models() const { return folder.path() / "models"; }
    std::filesystem::path repository() const { return models() / "kokoro-82m-coreml" / "ANE"; }
    std::size_t requestsFor(const std::string& piece) const {
        std::size_t count = 0;
        for (const auto& request : hub.requests()) count += request.path.find(piece) != std::string::npos;
        return count;
    }
};

// The generated ANE-v3 set served by a test hub and trusted by its pins; the English assets
// folder of a private models folder.
class KokoroAneV3SetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        KokoroAneV3Assets::setPinnedValues(
            KokoroAneV3Assets::pinnedValuesFromJSON(mlbundle::writeKokoroV3Repository(served(Repo::kokoro))));
    }
    void TearDown() override {
        KokoroAneV3Assets::setPinnedValues({});
        ModelHubTest::TearDown();
    }
    std::filesystem::path models() const { return folder.path() / "models"; }
    std::filesystem::path assets(KokoroAneVariant variant = KokoroAneVariant::english) const {
        return KokoroAneV3Assets::assetDirectory(variant, models());
    }
    // The served English manifest, rewritten and pinned again.
    void repin(const std::string& manifest, KokoroAneVariant variant = KokoroAneVariant::english) {
        const std::string folderName = variant == KokoroAneVariant::english ? "ANE-v3" : "ANE-v3/ja";
        serve(Repo::kokoro, folderName + "/manifest.json", manifest);
        auto pins = KokoroAneV3Assets::pinnedValues();
        pins.manifestDigests[variant] =
            KokoroAneV3Assets::sha256Hex({reinterpret_cast<const std::uint8_t*>(manifest.data()), manifest.size()});
        KokoroAneV3Assets::setPinnedValues(pins);
    }
    // The request paths in order, without the repository's leading part.
    std::vector<std::string> requestedPaths() const {
        std::vector<std::string> paths;
        for (const auto& request : hub.requests()) paths.push_back(request.path);
        return paths;
    }
};

}  // namespace velomir::testing
