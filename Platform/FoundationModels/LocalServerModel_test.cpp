#include "Platform/FoundationModels/LocalServerModel.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/FoundationModels/LocalServerRequests.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <thread>

namespace foundationmodels {
namespace {

using fakechat::FakeChatServer;
using fakechat::Reply;
using fakechat::Request;
using ::testing::HasSubstr;

const std::string answer = "Grüße, 東京 😀";

network::URL urlOf(const std::string& text) { return *network::URL::parse(text); }

// A server with `models` on its list whose chat answers come from `chat`.
fakechat::Responder serving(Reply models, std::function<Reply(const Request&)> chat) {
    return [models, chat](const Request& request) {
        if (request.method == "GET" && request.path == "/v1/models") return models;
        if (request.method == "POST" && request.path == "/v1/chat/completions") return chat(request);
        return Reply::json(404, R"({"error":{"code":404,"message":"File Not Found","type":"not_found_error"}})");
    };
}

std::vector<Request> chatRequests(const FakeChatServer& server) {
    std::vector<Request> chats;
    for (const auto& request : server.requests())
        if (request.path == "/v1/chat/completions") chats.push_back(request);
    return chats;
}

TEST(LocalServerModel, AvailabilityFollowsWhatTheServerLists) {
    const struct {
        const char* name;
        std::optional<Reply> models;  // none: no server
        std::string wanted;
        Availability availability;
        std::string model, description;
    } cases[] = {
        {"no server", std::nullopt, "", Availability::notEnabled, "", "no model server answers at "},
        {"llama-server's one model", Reply::llamaModels("qwen.gguf"), "", Availability::available, "qwen.gguf",
         "qwen.gguf at "},
        {"Ollama's first model", Reply::ollamaModels({"qwen2.5:1.5b", "llama3.2:3b"}), "", Availability::available,
         "qwen2.5:1.5b", "qwen2.5:1.5b at "},
        {"the model named", Reply::ollamaModels({"qwen2.5:1.5b", "llama3.2:3b"}), "llama3.2:3b",
         Availability::available, "llama3.2:3b", "llama3.2:3b at "},
        {"a model not there", Reply::ollamaModels({"qwen2.5:1.5b", "llama3.2:3b"}), "phi4", Availability::modelNotReady, "",
         "has no model named phi4 (it has qwen2.5:1.5b, llama3.2:3b)"},
        {"no model", Reply::ollamaModels({}), "", Availability::modelNotReady, "", "lists no model"},
        {"a model loading",
         Reply::json(503, R"({"error":{"code":503,"message":"Loading model","type":"unavailable_error"}})"), "",
         Availability::modelNotReady, "", "answered HTTP 503: Loading model"},
        {"a server of another kind", Reply::json(200, "<html><body>It works!</body></html>"), "",
         Availability::modelNotReady, "", "sent no model list (<html><body>It works!</body></html>)"},
        {"a list without end", Reply::ollamaModels(std::vector<std::string>(20000, std::string(60, 'm'))), "",
         Availability::modelNotReady, "", "sent a model list over 1 MiB"},
    };
    for (const auto& c : cases) {
        std::optional<FakeChatServer> server;
        if (c.models) server.emplace(serving(*c.models, [](const Request&) { return Reply::json(500, "{}"); }));
        std::string base = server ? server->baseURL() : fakechat::refusingAddress();
        LocalServerModel model(urlOf(base), c.wanted);
        LocalServerModel::Status status = model.status();
        EXPECT_EQ(status.availability, c.availability) << c.name;
        EXPECT_EQ(status.model, c.model) << c.name;
        EXPECT_THAT(status.description, HasSubstr(c.description)) << c.name;
        EXPECT_EQ(model.description(), status.description) << c.name;
        if (c.availability != Availability::available) {
            EXPECT_THROW(model.makeSession("x"), LanguageModelError) << c.name;
        }
    }
}

TEST(LocalServerModel, SeveralAsksShareOneAnswerAndChangesAreReported) {
    FakeChatServer first(serving(Reply::llamaModels("a.gguf"), [](const Request&) { return Reply::json(500, "{}"); }));
    FakeChatServer second(serving(Reply::ollamaModels({"b"}), [](const Request&) { return Reply::json(500, "{}"); }));
    LocalServerModel model(urlOf(first.baseURL()));
    std::vector<std::string> reported;
    model.setStatusObserver([&](const LocalServerModel::Status& status) { reported.push_back(status.description); });

    EXPECT_EQ(model.description(), "the model server at " + first.baseURL() + " was not asked yet");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(model.availability(), Availability::available);
    EXPECT_EQ(first.requests().size(), 1u);

    model.configure(urlOf(first.baseURL()), "");  // the same: nothing to ask again
    model.availability();
    EXPECT_EQ(first.requests().size(), 1u);

    model.configure(urlOf(second.baseURL()), "b");
    EXPECT_EQ(model.status().model, "b");
    EXPECT_EQ(second.requests().size(), 1u);
    EXPECT_EQ(reported, (std::vector<std::string>{"a.gguf at " + first.baseURL(), "b at " + second.baseURL()}));
}

TEST(LocalServerModel, AnswersAsLlamaServerAndOllamaStreamThem) {
    for (auto stream : {&Reply::llamaStream, &Reply::ollamaStream})
        for (size_t bytes : {size_t(1), size_t(2), size_t(5), size_t(64), size_t(100000)}) {
            FakeChatServer server(serving(Reply::ollamaModels({"qwen2.5:1.5b"}),
                                          [&](const Request&) { return stream(answer, bytes); }));
            LocalServerModel model(urlOf(server.baseURL()));
            auto session = model.makeSession("Clean up the dictation.");
            GenerationOptions options;
            options.temperature = 0;
            EXPECT_EQ(session->respond("App: Notes\n\nDictation:\nhi", options, foundation::CancellationToken()).content, answer)
                << "pieces of " << bytes;

            auto chats = chatRequests(server);
            ASSERT_EQ(chats.size(), 1u);
            EXPECT_EQ(chats[0].method, "POST");
            EXPECT_EQ(fakechat::systemMessage(chats[0]), "Clean up the dictation.");
            EXPECT_EQ(fakechat::userMessage(chats[0]), "App: Notes\n\nDictation:\nhi");
            auto body = nlohmann::json::parse(chats[0].body);
            EXPECT_EQ(body["model"], "qwen2.5:1.5b");
            EXPECT_EQ(body["temperature"], 0.0);
            EXPECT_EQ(body["stream"], true);
            EXPECT_FALSE(body.contains("max_tokens"));
        }
}

TEST(LocalServerModel, TheBoundAndTheStopsReachTheServerAndAnAnswerCutAtTheBoundIsToldApart) {
    // The model would go on writing the prompt's layout; the server stops where it is asked to.
    const std::string writes = "Hello there.\nApp: Notes\nDictation:\nhi";
    FakeChatServer server(serving(Reply::llamaModels("m.gguf"),
                                  [&](const Request& request) { return Reply::llamaGeneration(request, writes); }));
    LocalServerModel model(urlOf(server.baseURL()));
    auto session = model.makeSession("i");
    GenerationOptions options;
    options.maximumResponseTokens = 40;
    options.stopSequences = {"\nApp:", "\nDictation:"};
    Response stopped = session->respond("p", options, foundation::CancellationToken());
    EXPECT_EQ(stopped.content, "Hello there.");
    EXPECT_FALSE(stopped.reachedMaximumTokens);
    options.maximumResponseTokens = 2;
    Response cut = session->respond("p", options, foundation::CancellationToken());
    EXPECT_EQ(cut.content, "Hello ");
    EXPECT_TRUE(cut.reachedMaximumTokens);
    EXPECT_EQ(cut.tokenCount, 2);
    auto body = nlohmann::json::parse(chatRequests(server).back().body);
    EXPECT_EQ(body["max_tokens"], 2);
    EXPECT_EQ(body["stop"], (nlohmann::json{"\nApp:", "\nDictation:"}));
}

TEST(LocalServerModel, FailuresAreLanguageModelErrorsNamingWhatCameBack) {
    FakeChatServer elsewhere(serving(Reply::ollamaModels({"m"}), [](const Request&) { return Reply::ollamaStream("x"); }));
    std::string huge;
    for (int i = 0; i < 70; ++i) huge += std::string(1000, 'y');
    const struct {
        const char* name;
        Reply reply;
        std::string error;
    } cases[] = {
        {"an HTTP error",
         Reply::json(400, R"({"error":{"code":400,"message":"the request exceeds the available context size","type":"exceed_context_size_error"}})"),
         "answered HTTP 400: the request exceeds the available context size"},
        {"a 200 of another shape", Reply::json(200, R"({"result":"Hi."})"), "a reply of another shape: {\"result\":\"Hi.\"}"},
        {"an error in the stream",
         Reply::events("data: {\"error\":{\"message\":\"llama runner process has terminated\"}}\n\ndata: [DONE]\n\n"),
         "reported an error: llama runner process has terminated"},
        {"a stream cut short", Reply::events("data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\n"),
         "ended before it was complete"},
        {"an answer over 64 KiB", Reply::llamaStream(huge, 4096), "answer is over 64 KiB"},
        {"a redirect elsewhere",
         [&] {
             Reply moved = Reply::json(307, "{}");
             moved.headers.emplace_back("Location", elsewhere.baseURL() + "/v1/chat/completions");
             return moved;
         }(),
         "answered HTTP 307"},
    };
    for (const auto& c : cases) {
        FakeChatServer server(serving(Reply::ollamaModels({"m"}), [&](const Request&) { return c.reply; }));
        LocalServerModel model(urlOf(server.baseURL()));
        try {
            model.makeSession("i")->respond("p", {}, foundation::CancellationToken());
            ADD_FAILURE() << c.name << ": no error";
        } catch (const LanguageModelError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.error)) << c.name;
        }
    }
    EXPECT_TRUE(elsewhere.requests().empty());  // the text never went where the redirect pointed
}

TEST(LocalServerModel, ACancelledAnswerClosesItsConnectionAtOnce) {
    FakeChatServer server(serving(Reply::llamaModels("m.gguf"), [](const Request&) { return Reply::stalledStream(); }));
    LocalServerModel model(urlOf(server.baseURL()));
    auto session = model.makeSession("i");
    foundation::CancellationToken token;
    std::atomic<bool> cancelledError{false};
    std::thread answering([&] {
        try {
            session->respond("p", {}, token);
        } catch (const foundation::CancellationError&) {
            cancelledError = true;
        }
    });
    ASSERT_TRUE(server.waitForRequests(2, 10));  // the model list, then the answer
    token.cancel();
    answering.join();
    EXPECT_TRUE(cancelledError);
    EXPECT_TRUE(server.waitForClose(1, 5));
}

TEST(LocalServerModel, PrewarmSendsTheInstructionsAndThePromptsOpeningForOneTokenWithoutWaiting) {
    FakeChatServer server(serving(Reply::llamaModels("m.gguf"), [](const Request&) { return Reply::stalledStream(); }));
    LocalServerModel model(urlOf(server.baseURL()));
    auto session = model.makeSession("Clean up.");
    session->prewarm("App: Notes\n\nDictation:\n");  // returns although the server never finishes
    session->prewarm("App: Notes\n\nDictation:\n");  // one warm-up per session
    ASSERT_TRUE(server.waitForRequests(2, 10));
    auto chats = chatRequests(server);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(fakechat::systemMessage(chats[0]), "Clean up.");
    EXPECT_EQ(fakechat::userMessage(chats[0]), "App: Notes\n\nDictation:\n");
    EXPECT_EQ(nlohmann::json::parse(chats[0].body)["max_tokens"], 1);
    session.reset();  // a session dropped ends its warm-up
    EXPECT_TRUE(server.waitForClose(1, 5));
}

// While a warm-up of some instructions runs, another of the same sends nothing (the server would
// read them twice); once it ended, one is sent again.
TEST(LocalServerModel, AWarmUpOfInstructionsAlreadyWarmingSendsNothing) {
    FakeChatServer server(serving(Reply::llamaModels("m.gguf"), [](const Request&) { return Reply::stalledStream(); }));
    LocalServerModel model(urlOf(server.baseURL()));
    auto first = model.makeSession("Clean up.");
    first->prewarm("");
    ASSERT_TRUE(server.waitForRequests(2, 10));  // the model list, the warm-up
    auto second = model.makeSession("Clean up.");
    second->prewarm("App: Notes\n\nDictation:\n");
    EXPECT_FALSE(server.waitForRequests(3, 0.5));
    second.reset();
    first.reset();
    auto third = model.makeSession("Clean up.");
    third->prewarm("App: Notes\n\nDictation:\n");
    EXPECT_TRUE(server.waitForRequests(3, 10));
    EXPECT_EQ(chatRequests(server).size(), 2u);
}

// A slot free is enough for the next request; idle is no slot at work at all (what a warm-up
// waits for). A loop too busy to answer is neither; a server without a slot list cannot tell.
TEST(LocalServerModel, TheSlotListSaysWhetherTheServerIsFreeAndWhetherIdle) {
    const struct {
        const char* name;
        Reply reply;
        std::optional<bool> free, idle;
    } cases[] = {
        {"no slot at work", Reply::json(200, R"([{"id":0,"is_processing":false},{"id":1,"is_processing":false}])"),
         true, true},
        {"one slot of two at work",
         Reply::json(200, R"([{"id":0,"is_processing":false},{"id":1,"is_processing":true}])"), true, false},
        {"no slot free",
         Reply::json(503, R"({"error":{"code":503,"message":"no slot available","type":"unavailable_error"}})"), false,
         std::nullopt},
        {"a loop too busy to answer",
         [] {
             Reply busy = Reply::json(200, "[]");
             busy.reading = 2;  // nothing sent, not even the head, until it is done
             return busy;
         }(),
         false, false},
        {"no slot list (Ollama)", Reply::json(404, "404 page not found"), std::nullopt, std::nullopt},
        {"slots turned off",
         Reply::json(501, R"({"error":{"code":501,"message":"This server does not support slots endpoint.","type":"not_supported_error"}})"),
         std::nullopt, std::nullopt},
        {"slots of another shape", Reply::json(200, R"([{"id":0,"state":0}])"), true, std::nullopt},
    };
    for (const auto& c : cases) {
        FakeChatServer server([&](const Request&) { return c.reply; });
        network::HTTPSession http;
        EXPECT_EQ(hasIdleSlot(http, urlOf(server.baseURL()), 0.3), c.free) << c.name;
        EXPECT_EQ(isIdle(http, urlOf(server.baseURL()), 0.3), c.idle) << c.name;
        ASSERT_EQ(server.requests().size(), 2u);
        EXPECT_EQ(server.requests()[0].path, "/slots?fail_on_no_slot=1");
        EXPECT_EQ(server.requests()[1].path, "/slots");
    }
    network::HTTPSession http;
    EXPECT_EQ(hasIdleSlot(http, urlOf(fakechat::refusingAddress()), 0.3), std::nullopt);
    EXPECT_EQ(isIdle(http, urlOf(fakechat::refusingAddress()), 0.3), std::nullopt);
}

TEST(LocalServerModel, TheSystemModelIsTheLocalServerAtLlamaServersDefault) {
    EXPECT_EQ(&systemLanguageModel(), &localServerModel());
    EXPECT_EQ(localServerModel().base().absoluteString(), "http://127.0.0.1:8080");
    EXPECT_EQ(localServerModel().modelName(), "");
}

}  // namespace
}  // namespace foundationmodels
