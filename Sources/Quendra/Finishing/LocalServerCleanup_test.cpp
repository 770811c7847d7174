// The cleanup over the local model server as the application uses it: the rewrite taken when the
// fact guard lets it through, the rules text (and the Parts' notes) for every other outcome.
#include "Sources/Quendra/Finishing/Cleaner.hpp"

#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Finishing/ModelPassDecision.hpp"
#include "Sources/Quendra/Finishing/RulePass.hpp"
#include "Sources/Quendra/Finishing/testdata/RewritePrompts.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>

namespace quendra {
namespace {

using fakechat::Reply;
using fakechat::Request;
using ::testing::HasSubstr;

using testdata::correction;
using testdata::dictationOf;

class LocalServerCleanup : public ::testing::Test {
protected:
    void TearDown() override { setTimeLimitOverride(std::nullopt); }

    // A cleaner over a server whose chat answers come from `answer`, and what it made of the
    // correction at the smart level.
    CleanResult cleanWith(std::function<Reply(const Request&)> answer) {
        server.emplace([answer](const Request& request) {
            if (request.path == "/v1/models") return Reply::llamaModels("qwen2.5-1.5b-instruct-q4_k_m.gguf");
            return answer(request);
        });
        foundationmodels::LocalServerModel model(*network::URL::parse(server->baseURL()));
        Cleaner cleaner(model);
        cleaner.prewarm();
        return cleaner.clean(correction, CleanupLevel::smart, "Notes", false);
    }

    std::optional<fakechat::FakeChatServer> server;
};

TEST_F(LocalServerCleanup, TheRewriteIsTakenWhenTheFactGuardLetsItThrough) {
    setTimeLimitOverride(10.0);
    CleanResult taken = cleanWith([](const Request& request) {
        return Reply::llamaStream(unicode::replacingOccurrences(dictationOf(fakechat::userMessage(request)),
                                                                "Tuesday, no wait, ", ""));
    });
    EXPECT_EQ(taken, (CleanResult{"Let's meet on Thursday at the cafe.", true, std::nullopt}));

    CleanResult refused = cleanWith([](const Request& request) {
        std::string corrected =
            unicode::replacingOccurrences(dictationOf(fakechat::userMessage(request)), "Tuesday, no wait, ", "");
        return Reply::ollamaStream(unicode::replacingOccurrences(corrected, "the cafe", "cafe 12"));
    });
    EXPECT_EQ(refused, (CleanResult{applyRules(correction), false, "facts changed (number)"}));
}

TEST_F(LocalServerCleanup, EveryOtherOutcomeGivesTheRulesText) {
    setTimeLimitOverride(10.0);
    foundationmodels::LocalServerModel absent(*network::URL::parse(fakechat::refusingAddress()));
    Cleaner withoutServer(absent);
    withoutServer.prewarm();
    EXPECT_EQ(withoutServer.clean(correction, CleanupLevel::smart, "Notes", false),
              (CleanResult{applyRules(correction), false, std::nullopt}));

    CleanResult failed = cleanWith([](const Request&) {
        return Reply::json(500, R"({"error":{"code":500,"message":"llama_decode failed","type":"server_error"}})");
    });
    EXPECT_EQ(failed.text, applyRules(correction));
    EXPECT_FALSE(failed.ok);
    EXPECT_THAT(failed.note.value_or(""), HasSubstr("failed: The model server at http://127.0.0.1:"));
    EXPECT_THAT(failed.note.value_or(""), HasSubstr("answered HTTP 500: llama_decode failed."));
}

TEST_F(LocalServerCleanup, AStallPastTheTimeLimitClosesTheRequest) {
    setTimeLimitOverride(1.0);
    CleanResult late = cleanWith([](const Request& request) {
        // The warm-up answers; the rewrite never does.
        if (fakechat::userMessage(request).empty()) return Reply::llamaStream("");
        return Reply::stalledStream();
    });
    EXPECT_EQ(late, (CleanResult{applyRules(correction), false, "timed out after 1.0 s"}));
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 3u);  // the model list, the warm-up and the rewrite in either order
    size_t rewrite = fakechat::userMessage(requests[1]).empty() ? 2 : 1;
    EXPECT_TRUE(server->waitForClose(rewrite, 5));
}

}  // namespace
}  // namespace quendra
