#include "Platform/FoundationModels/LanguageModel.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "Platform/Foundation/Cancellation.hpp"

namespace foundationmodels {
namespace {

std::string upper(const std::string& instructions, const std::string& prompt) {
    std::string out = instructions + ":";
    for (char c : prompt) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TEST(LanguageModel, ScriptedModelAnswersFailsAndIsUnavailableAsScripted) {
    ScriptedLanguageModel model(upper);
    auto session = model.makeSession("fix");
    session->prewarm("");
    EXPECT_EQ(session->respond("hi there", {}, foundation::CancellationToken()).content, "fix:HI THERE");
    EXPECT_EQ(model.prompts(), std::vector<std::string>{"hi there"});
    EXPECT_EQ(model.prewarmCount(), 1);

    ScriptedLanguageModel failing(upper, ScriptedLanguageModel::Behaviour::fails);
    EXPECT_THROW(failing.makeSession("fix")->respond("x", {}, foundation::CancellationToken()), LanguageModelError);

    ScriptedLanguageModel unavailable(upper, ScriptedLanguageModel::Behaviour::answers, Availability::modelNotReady);
    EXPECT_THROW(unavailable.makeSession("fix"), LanguageModelError);
}

TEST(LanguageModel, SlowAnswerWaitsForReleaseOrCancellation) {
    ScriptedLanguageModel model(upper, ScriptedLanguageModel::Behaviour::slow);
    foundation::CancellationToken token;
    std::thread cancelled([&] {
        auto session = model.makeSession("a");
        EXPECT_THROW(session->respond("late", {}, token), foundation::CancellationError);
    });
    while (model.prompts().empty()) std::this_thread::yield();
    token.cancel();
    cancelled.join();

    std::string answer;
    std::thread released([&] { answer = model.makeSession("b")->respond("ok", {}, foundation::CancellationToken()).content; });
    while (model.prompts().size() < 2) std::this_thread::yield();
    model.release();
    released.join();
    EXPECT_EQ(answer, "b:OK");
}

}  // namespace
}  // namespace foundationmodels
