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

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace quendra {
namespace {

using fakechat::Reply;
using fakechat::Request;
using ::testing::HasSubstr;

using testdata::correction;
using testdata::dictationOf;

// The fixture owns the fake server, and each test sets the time limit it needs. A clean-up runs
// against a real HTTP round trip, so the limit decides whether an answer or a timeout is seen.
class LocalServerCleanup : public ::testing::Test {
protected:
    // The override is set through a free function and would outlast the test body, so it is
    // cleared here, also after a failed ASSERT. Otherwise the one-second limit of one test would
    // carry over into the next.
    void TearDown() override { setTimeLimitOverride(std::nullopt); }

    // A cleaner over a server whose chat answers come from `answer`, and what it made of the
    // correction at the smart level.
    CleanResult cleanWith(std::function<Reply(const Request&)> answer) {
        // A second call in the same test replaces the server of the first. The answer is captured
        // by value because the server keeps this handler after cleanWith has returned.
        server.emplace([answer](const Request& request) {
            // The model list is answered here, so a test's own answer sees just the warm-ups and
            // the rewrite.
            if (request.path == "/v1/models") return Reply::llamaModels("qwen2.5-1.5b-instruct-q4_k_m.gguf");
            return answer(request);
        });
        foundationmodels::LocalServerModel model(*network::URL::parse(server->baseURL()));
        Cleaner cleaner(model);
        // The warm-ups reach the test's answer as well; they come with an empty user message,
        // which is how the stall test tells them from the rewrite.
        cleaner.prewarm();
        return cleaner.clean(correction, CleanupLevel::smart, "Notes", false);
    }

    // Held by the fixture, not by cleanWith, so that a test can still read the recorded requests
    // once the model and the cleaner are gone.
    std::optional<fakechat::FakeChatServer> server;
};

TEST_F(LocalServerCleanup, TheRewriteIsTakenWhenTheFactGuardLetsItThrough) {
    setTimeLimitOverride(10.0);
    CleanResult taken = cleanWith([](const Request& request) {
        // Cutting the withdrawn day and its cue from the dictation leaves "Let's meet on Thursday
        // at the cafe.", a rewrite that changes no fact the speaker meant.
        return Reply::llamaStream(unicode::replacingOccurrences(dictationOf(fakechat::userMessage(request)),
                                                                "Tuesday, no wait, ", ""));
    });
    EXPECT_EQ(taken, (CleanResult{"Let's meet on Thursday at the cafe.", true, std::nullopt}));

    CleanResult refused = cleanWith([](const Request& request) {
        std::string corrected =
            unicode::replacingOccurrences(dictationOf(fakechat::userMessage(request)), "Tuesday, no wait, ", "");
        // The same good rewrite with a number the speaker never said: "... on Thursday at cafe
        // 12." It goes out in the other server's stream form, so both forms are read by this test.
        return Reply::ollamaStream(unicode::replacingOccurrences(corrected, "the cafe", "cafe 12"));
    });
    // A refused rewrite leaves no trace in the text: the whole rules text comes back, and the note
    // names the kind of fact that changed.
    EXPECT_EQ(refused, (CleanResult{applyRules(correction), false, "facts changed (number)"}));
}

TEST_F(LocalServerCleanup, EveryOtherOutcomeGivesTheRulesText) {
    setTimeLimitOverride(10.0);
    foundationmodels::LocalServerModel absent(*network::URL::parse(fakechat::refusingAddress()));
    Cleaner withoutServer(absent);
    withoutServer.prewarm();
    // With no server to reach there is no note, unlike the HTTP 500 below: the rules text is then
    // the ordinary result, not a failure to report.
    EXPECT_EQ(withoutServer.clean(correction, CleanupLevel::smart, "Notes", false),
              (CleanResult{applyRules(correction), false, std::nullopt}));

    CleanResult failed = cleanWith([](const Request&) {
        return Reply::json(500, R"({"error":{"code":500,"message":"llama_decode failed","type":"server_error"}})");
    });
    EXPECT_EQ(failed.text, applyRules(correction));
    EXPECT_FALSE(failed.ok);
    // The port differs from run to run, so the note is checked in two pieces, one on each side of
    // it.
    EXPECT_THAT(failed.note.value_or(""), HasSubstr("failed: The model server at http://127.0.0.1:"));
    // The message inside the JSON error body is carried into the note, after the status.
    EXPECT_THAT(failed.note.value_or(""), HasSubstr("answered HTTP 500: llama_decode failed."));
}

TEST_F(LocalServerCleanup, AStallPastTheTimeLimitClosesTheRequest) {
    setTimeLimitOverride(1.0);
    CleanResult late = cleanWith([](const Request& request) {
        // The warm-ups answer; the rewrite never does.
        if (fakechat::userMessage(request).empty()) return Reply::llamaStream("");
        return Reply::stalledStream();
    });
    // The limit is written with one decimal, so 1.0 gives "1.0 s".
    EXPECT_EQ(late, (CleanResult{applyRules(correction), false, "timed out after 1.0 s"}));
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), 4u);  // the model list, the two warm-ups and the rewrite in any order
    // The requests have no fixed order, so the rewrite is found by its non-empty user message. Its
    // place in the full list is the index that waitForClose takes.
    auto rewrite = std::find_if(requests.begin(), requests.end(),
                                [](const Request& request) { return !fakechat::userMessage(request).empty(); });
    ASSERT_NE(rewrite, requests.end());
    EXPECT_TRUE(server->waitForClose(static_cast<size_t>(rewrite - requests.begin()), 5));
}

// The rewrite a good model makes of the correction.
Reply corrected(const Request& request) {
    return Reply::llamaStream(
        unicode::replacingOccurrences(dictationOf(fakechat::userMessage(request)), "Tuesday, no wait, ", ""));
}

// Adds the model list to a chat handler, so the handlers below deal with chat requests alone. The
// handler is copied into the returned responder and may be a temporary.
const fakechat::Responder llamaServer(std::function<Reply(const Request&)> chat) {
    return [chat](const Request& request) {
        if (request.path == "/v1/models") return Reply::llamaModels("SmolLM2-1.7B-Instruct-F16.gguf");
        return chat(request);
    };
}

std::vector<Request> chatsOf(const fakechat::FakeChatServer& server) {
    std::vector<Request> chats;
    for (const auto& request : server.requests())
        if (request.path == "/v1/chat/completions") chats.push_back(request);
    return chats;
}

// Counts each recorded request, the model list included, because waitForClose takes an index into
// that full list and not into chatsOf. Without a chat it gives the size of the list.
size_t firstChatIndex(const fakechat::FakeChatServer& server) {
    const auto requests = server.requests();
    for (size_t index = 0; index < requests.size(); ++index)
        if (requests[index].path == "/v1/chat/completions") return index;
    return requests.size();
}

// The server goes on reading the prompt of a request the app gave up on, as llama-server does:
// with a second slot the next dictation is answered meanwhile; with one, nothing is sent until
// the server is through, and the rules text comes at once.
TEST_F(LocalServerCleanup, ARequestGivenUpOnNeverHoldsUpTheNext) {
    setTimeLimitOverride(1.0);
    for (size_t slots : {2, 1}) {
        // Atomic because the server runs the handler while the test's thread waits in clean. It is
        // declared before the server, which holds a reference to it, and so is destroyed after it.
        std::atomic<int> rewrites{0};
        fakechat::FakeChatServer slotted(llamaServer([&rewrites](const Request& request) {
                                             Reply reply = corrected(request);
                                             // Just the first rewrite keeps its slot busy past the
                                             // limit; later ones are answered at once. A delay in
                                             // the second dictation could then come only from the
                                             // abandoned request.
                                             if (++rewrites == 1) reply.reading = 4;
                                             return reply;
                                         }),
                                         {.slots = slots});
        foundationmodels::LocalServerModel model(*network::URL::parse(slotted.baseURL()));
        // No prewarm comes before the first dictation: a warm-up would be the first chat the
        // handler counts and would take the slow reply meant for the rewrite.
        Cleaner cleaner(model);
        EXPECT_EQ(cleaner.clean(correction, CleanupLevel::smart, "Notes", false).note, "timed out after 1.0 s");
        EXPECT_TRUE(slotted.waitForClose(firstChatIndex(slotted), 2)) << "the app hung up at once";

        // The clock starts after the first request has timed out and closed, so it measures the
        // second dictation alone.
        const auto asked = std::chrono::steady_clock::now();
        const CleanResult next = cleaner.clean(correction, CleanupLevel::smart, "Notes", false);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        if (slots == 2) {
            EXPECT_EQ(next, (CleanResult{"Let's meet on Thursday at the cafe.", true, std::nullopt}));
            continue;
        }
        EXPECT_EQ(next.text, applyRules(correction));
        EXPECT_THAT(next.note.value_or(""), HasSubstr("is still reading a request given up on"));
        EXPECT_LT(took, 1.0) << "the rules text came without waiting out the limit";
        cleaner.prewarm("Notes");  // neither is a warm-up sent to a busy server
        // Still just the first rewrite: neither the second dictation nor the prewarm has reached
        // the server.
        EXPECT_EQ(chatsOf(slotted).size(), 1u);

        // Once the server is through with it, the dictations are answered again.
        std::optional<CleanResult> answered;
        // Up to 100 tries, 100 ms apart, give the server about ten seconds to finish. Tries made
        // while it is busy come back with ok false and are passed over.
        for (int tries = 0; tries < 100 && !answered; ++tries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (CleanResult result = cleaner.clean(correction, CleanupLevel::smart, "Notes", false); result.ok)
                answered = result;
        }
        // An empty optional compares unequal to a result, so running out of tries fails here too.
        EXPECT_EQ(answered, (CleanResult{"Let's meet on Thursday at the cafe.", true, std::nullopt}));
    }
}

// What the prewarm sends is the opening of what the dictation then sends, for a plain rewrite
// and for a formatting one, so the server's prompt cache holds it.
TEST_F(LocalServerCleanup, ThePrewarmSendsTheOpeningOfTheRequestThatFollows) {
    setTimeLimitOverride(10.0);
    // A user message that stops right after "Dictation:" is a warm-up. Anything else has its
    // dictation echoed back, since this test looks at what was sent and not at what came of it.
    fakechat::FakeChatServer recording(llamaServer([](const Request& request) {
                                           if (fakechat::userMessage(request).ends_with("Dictation:\n"))
                                               return Reply::llamaStream(".");
                                           return Reply::llamaStream(dictationOf(fakechat::userMessage(request)));
                                       }),
                                       {.slots = 1});
    foundationmodels::LocalServerModel model(*network::URL::parse(recording.baseURL()));
    // The first dictation calls for the plain instructions, the second for the list-making ones.
    for (const std::string& dictation : {correction, std::string("Make a list of eggs, milk and bread for the shop.")}) {
        Cleaner cleaner(model);
        // The server is shared by both rounds, so each round counts its chats from here.
        const size_t before = chatsOf(recording).size();
        cleaner.prewarm("Slack");
        // The warm-ups are sent in the background; up to 100 waits of 20 ms, two seconds in all,
        // let both arrive first, so that the rewrite is sure to be the last chat.
        for (int tries = 0; tries < 100 && chatsOf(recording).size() < before + 2; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cleaner.clean(dictation, CleanupLevel::smart, "Slack", false);
        const auto chats = chatsOf(recording);
        // Two warm-ups and one rewrite. It is an ASSERT because the lines below take the last chat
        // for the rewrite.
        ASSERT_EQ(chats.size(), before + 3) << dictation;
        const Request& rewrite = chats.back();
        // The search covers this round's warm-ups only. The last chat is left out because the
        // rewrite would match its own instructions, so end() - 1 means that none was found.
        const auto warmUp = std::find_if(chats.begin() + static_cast<std::ptrdiff_t>(before), chats.end() - 1,
                                         [&](const Request& request) {
                                             return fakechat::systemMessage(request) == fakechat::systemMessage(rewrite);
                                         });
        ASSERT_NE(warmUp, chats.end() - 1) << "no warm-up had the instructions of " << dictation;
        EXPECT_EQ(fakechat::userMessage(*warmUp), "App: Slack\n\nDictation:\n");
        // The warm-up stops exactly where the dictation's text begins, which makes it a true
        // prefix of the rewrite's message.
        EXPECT_TRUE(fakechat::userMessage(rewrite).starts_with(fakechat::userMessage(*warmUp))) << dictation;
        const auto warmBody = nlohmann::json::parse(warmUp->body), rewriteBody = nlohmann::json::parse(rewrite.body);
        // A cached prompt helps only the model that read it, so both requests must name the same
        // one.
        EXPECT_EQ(warmBody["model"], rewriteBody["model"]);
        EXPECT_EQ(warmBody["temperature"], rewriteBody["temperature"]);
    }
}

}  // namespace
}  // namespace quendra
