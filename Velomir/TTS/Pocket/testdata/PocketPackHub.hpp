#pragma once
// For tests: the generated english pack (tools/mlbundle/PocketBundles.hpp) served by a test hub
// as "Tessolin/pocket-tts-coreml", and a private models root to fetch it into.
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "tools/mlbundle/PocketBundles.hpp"

#include <algorithm>

namespace velomir::testing {

class PocketPackHubTest : public ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        mlbundle::writePocketBundles(served(Repo::pocketTts));
    }
    std::filesystem::path root() const { return folder.path() / "root"; }
    std::filesystem::path pack() const { return root() / "Models" / "pocket-tts" / "v2.1" / "english"; }
    // Requests whose path holds `part`.
    std::size_t requestsNaming(const std::string& part) const {
        const auto all = hub.requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const testhub::RecordedRequest& r) {
            return r.path.find(part) != std::string::npos;
        }));
    }
};

}  // namespace velomir::testing
