#pragma once
// For tests only: a test hub serving the "Tessolin/..." repositories from a private folder,
// user folders redirected into it, fast retries, and helpers to lay out served files.
#include "Platform/CoreML/MLTestBundle.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ModelHub/MLModelConfigurationUtils.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/OfflineMode.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace velomir::testing {

// The one bundle the voice-activity repository requires.
inline constexpr const char* kVadBundle = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

class ModelHubTest : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("HOME", (folder.path() / "home").string());
        environment.set("XDG_DATA_HOME", (folder.path() / "data").string());
        environment.set("HF_TOKEN", std::nullopt);
        ModelRegistry::setBaseURL(hub.baseURL());
        RetryPolicy::setDelayScale(0.001);
    }
    void TearDown() override {
        ModelRegistry::clearBaseURL();
        RetryPolicy::setDelayScale(1.0);
        ModelHub::setOfflineMode(false);
    }

    // The served copy of `path` in the hub repository of `repo`.
    std::filesystem::path served(Repo repo, const std::string& path = "") const {
        return folder.path() / "hub" / remotePath(repo) / path;
    }
    void serve(Repo repo, const std::string& path, const std::string& bytes) const {
        foundation::writeFileAtomically(served(repo, path), bytes);
    }
    // A loadable test bundle (identity behaviour) plus one weight file inside it.
    void serveBundle(Repo repo, const std::string& bundle, const std::string& behaviour = "affine") const {
        coreml::MLTestBundleManifest manifest;
        manifest.behaviour = behaviour;
        coreml::writeTestBundle(served(repo, bundle), manifest);
        serve(repo, bundle + "/weights/weight.bin", std::string(4096, 'w'));
    }
    std::filesystem::path modelsFolder() const {
        return MLModelConfigurationUtils::defaultModelsDirectory();
    }
    std::filesystem::path cached(Repo repo, const std::string& path = "") const {
        return modelsFolder() / folderName(repo) / path;
    }
    size_t fileRequests() const {
        auto all = hub.requests();
        return std::count_if(all.begin(), all.end(), [](const testhub::RecordedRequest& r) {
            return r.path.find("/resolve/") != std::string::npos;
        });
    }

    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    testhub::CapturedLog log;
    testhub::TestHub hub{folder.path() / "hub"};
};

}  // namespace velomir::testing
