#pragma once
// For tests: the generated Ostrel set (tools/mlbundle/OstrelBundles.hpp) served by a test hub
// with the English G2P model and lexicon, the variants' folders written into a private models
// folder as well, and what a call throws as text.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/TTS/Ostrel/OstrelError.hpp"
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/mlbundle/OstrelBundles.hpp"

#include <filesystem>
#include <functional>
#include <string>

namespace velomir::testing {

class OstrelSetTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::findGeneratedSet("ostrel")->write(folder.path() / "hub");
    }
    // A models folder of the test's own holding both variants' bundles in the layout's dialect,
    // written on first use.
    std::filesystem::path localModels(const mlbundle::OstrelBundles& layout = {}) const {
        const auto models = folder.path() / ("models-" + layout.opset);
        if (std::filesystem::exists(models)) return models;
        mlbundle::writeOstrelBundles(models / folderName(Repo::ostrelMicro), 192, layout);
        mlbundle::writeOstrelBundles(models / folderName(Repo::ostrelNano), 128, layout);
        return models;
    }
};

// The what() of the OstrelError the call throws, or "no error".
inline std::string ostrelFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const OstrelError& error) {
        return error.what();
    }
    return "no error";
}

}  // namespace velomir::testing
