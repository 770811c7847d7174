#include "Sources/Quendra/Finishing/LocalModelSettings.hpp"

#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Sources/Quendra/Settings/SettingsFixture.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <gmock/gmock.h>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(LocalModelChoice, OnlyALoopbackAddressAndASendableNameAreTaken) {
    LocalModelChoice taken = LocalModelChoice::from("http://localhost:11434/v1", "qwen2.5:3b");
    EXPECT_EQ(taken.base.absoluteString(), "http://localhost:11434");
    EXPECT_EQ(taken.modelName, "qwen2.5:3b");
    EXPECT_THAT(taken.ignored, IsEmpty());

    LocalModelChoice elsewhere = LocalModelChoice::from("https://api.example.com/v1", "gpt\x01");
    EXPECT_EQ(elsewhere.base.absoluteString(), "http://127.0.0.1:8080");
    EXPECT_EQ(elsewhere.modelName, "");
    EXPECT_THAT(elsewhere.ignored,
                ElementsAre("language model: localModelURL https://api.example.com/v1 ignored: Only a model server on "
                            "this computer can be used (127.0.0.1, ::1 or localhost), so dictated text never leaves this "
                            "computer. Using http://127.0.0.1:8080.",
                            "language model: localModelName ignored: The model name may not hold control characters. "
                            "Using the server's first model."));
    EXPECT_THAT(LocalModelChoice::from("http://user:secret@127.0.0.1:8080", std::string(257, 'm')).ignored,
                ElementsAre("language model: localModelURL http://127.0.0.1:8080 ignored: The address may not hold a "
                            "user name or password. Using http://127.0.0.1:8080.",
                            HasSubstr("The model name is too long.")));
}

class LocalModelLinkTest : public testing::SettingsFixture {
protected:
    void TearDown() override {
        useLocalModel(LocalModelChoice::from("http://127.0.0.1:8080", ""));
        SettingsFixture::TearDown();
    }
};

// At launch an address off this computer is ignored with its reason in the log; later changes of
// either setting take effect at once, and each change of the server's state is logged once.
TEST_F(LocalModelLinkTest, TheSettingsChoiceIsKeptInForceAndTheServersStateLogged) {
    store.values["localModelURL"] = "http://192.168.1.20:8080";
    make();
    auto& model = foundationmodels::localServerModel();
    {
        LocalModelLink link(*settings);
        EXPECT_EQ(model.base().absoluteString(), "http://127.0.0.1:8080");
        EXPECT_THAT(logText(), HasSubstr("] language model: localModelURL http://192.168.1.20:8080 ignored: Only a model "
                                         "server on this computer can be used"));

        fakechat::FakeChatServer server([](const fakechat::Request&) { return fakechat::Reply::llamaModels("m.gguf"); });
        settings->localModelURL = server.baseURL();
        settings->localModelName = "m.gguf";
        EXPECT_EQ(model.base().absoluteString(), server.baseURL());
        EXPECT_EQ(model.modelName(), "m.gguf");
        EXPECT_EQ(model.availability(), foundationmodels::Availability::available);
        model.availability();
        const std::string line = "] language model: m.gguf at " + server.baseURL() + "\n";
        const std::string log = logText();
        EXPECT_EQ(log.find(line), log.rfind(line)) << log;
        EXPECT_NE(log.find(line), std::string::npos) << log;
    }
    settings->localModelName = "other";  // the link is gone: nothing follows
    EXPECT_EQ(model.modelName(), "m.gguf");
    EXPECT_THAT(logText(), Not(HasSubstr("other")));
}

}  // namespace
}  // namespace quendra
