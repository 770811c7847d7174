#pragma once
// A fixture for tests that run the program itself against the local test hub: both speech model
// versions, the speaker models and the voice detector, generated and served once per suite, with
// a fallback address nobody answers on.
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/TinyBundles.hpp"
#include "tools/testhub/TestHub.hpp"

#include <gtest/gtest.h>

namespace quendra::testing {

namespace fs = std::filesystem;
using audiofixtures::TemporaryFolder;

class HubProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        shared_ = std::make_unique<Shared>();
        const fs::path hub = shared_->scratch.path() / "hub";
        for (auto version : {velomir::AsrModelVersion::ultra, velomir::AsrModelVersion::v3})
            velomir::testing::writeScriptedRepository(hub / velomir::remotePath(velomir::repo(version)), version);
        mlbundle::writeDiarizerBundles(hub / velomir::remotePath(velomir::Repo::diarizer));
        mlbundle::writeVoiceActivityBundle(hub / velomir::remotePath(velomir::Repo::vad) / velomir::testing::kVadBundle);
        shared_->hub = std::make_unique<testhub::TestHub>(hub);
        // A hub started and stopped again: its address is a port nobody answers on.
        shared_->closed = testhub::TestHub(shared_->scratch.path() / "nothing").baseURL();
    }
    static void TearDownTestSuite() { shared_.reset(); }

    // The program with its user folders (a fresh data folder) inside the test's own folder;
    // `settings` are further NAME=value words for env.
    foundation::ProcessResult run(const std::vector<std::string>& arguments, std::vector<std::string> settings = {},
                                  const std::string& program = QUENDRA_EXECUTABLE) const {
        std::vector<std::string> command = {"env", "-u", "QUENDRA_SKIP_BUNDLED_VAD",
                                            "HOME=" + (folder / "home").string(),
                                            "XDG_DATA_HOME=" + (folder / "data").string(),
                                            "XDG_STATE_HOME=" + (folder / "state").string(),
                                            "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                            "TMPDIR=" + folder.path().string(),
                                            "QUENDRA_MODELS=" + shared_->hub->baseURL(),
                                            "QUENDRA_MODELS_FALLBACK=" + shared_->closed};
        command.insert(command.end(), settings.begin(), settings.end());
        command.push_back(program);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return foundation::runProcess(command);
    }
    static std::string closedHub() { return shared_->closed; }

    TemporaryFolder folder;

private:
    struct Shared {
        TemporaryFolder scratch;
        std::unique_ptr<testhub::TestHub> hub;
        std::string closed;
    };
    static inline std::unique_ptr<Shared> shared_;
};

}  // namespace quendra::testing
