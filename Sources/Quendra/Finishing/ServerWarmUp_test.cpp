// The warm-up of the model server at the start, against a stand-in llama-server with one slot.
#include "Sources/Quendra/Finishing/ServerWarmUp.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/FoundationModels/LocalServerModel.hpp"
#include "tools/fakechat/FakeChatServer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

namespace quendra {
namespace {

using fakechat::Reply;
using fakechat::Request;

constexpr double kPoll = 0.05;  // how often the warm-up asks in these tests

bool isChat(const Request& request) { return request.path == "/v1/chat/completions"; }
bool isSlotList(const Request& request) { return request.path == "/slots"; }

size_t countOf(const std::vector<Request>& requests, bool (*kind)(const Request&)) {
    return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), kind));
}

// Waits until the server has had `count` requests of a kind.
bool waitFor(const fakechat::FakeChatServer& server, bool (*kind)(const Request&), size_t count) {
    for (size_t seen = server.requests().size(); countOf(server.requests(), kind) < count; ++seen)
        if (!server.waitForRequests(seen + 1, 20)) return false;
    return true;
}

foundationmodels::LocalServerModel modelAt(const fakechat::FakeChatServer& server) {
    return foundationmodels::LocalServerModel(*network::URL::parse(server.baseURL()));
}

// An idle server gets the openings of both kinds of request the cleanup sends, each once: its
// instructions as the system message and nothing yet in the user's. The start does not wait for
// the server: its model list is answered only once the warm-up was made, and that first answer
// is the one the warm-up goes by (a start that waited out the list would have given it up).
TEST(ServerWarmUp, AnIdleServerGetsTheOpeningsOfBothRequestsWithoutHoldingUpTheStart) {
    std::atomic<bool> started{false};
    fakechat::FakeChatServer server(
        [&](const Request& request) {
            if (request.path == "/v1/models") {
                for (int wait = 0; wait < 5000 && !started; ++wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                return Reply::llamaModels("m.gguf");
            }
            return Reply::llamaGeneration(request, "x");
        },
        {.slots = 1});
    auto model = modelAt(server);
    {
        ServerWarmUp warmUp(model, kPoll);
        warmUp.setWanted(true);
        started = true;
        ASSERT_TRUE(waitFor(server, isChat, 2));
    }
    const auto requests = server.requests();
    const auto firstChat = std::find_if(requests.begin(), requests.end(), isChat);
    EXPECT_EQ(std::count_if(requests.begin(), firstChat, [](const Request& r) { return r.path == "/v1/models"; }), 1);
    std::multiset<std::string> systems, users;
    for (const auto& request : requests)
        if (isChat(request)) {
            systems.insert(fakechat::systemMessage(request));
            users.insert(fakechat::userMessage(request));
        }
    EXPECT_EQ(systems, (std::multiset<std::string>{Cleaner::plainInstructions(), Cleaner::formattingInstructions()}));
    EXPECT_EQ(users, (std::multiset<std::string>{"", ""}));
}

// A server at work on a request (here one that holds its slot until its client goes) is asked
// again and again and gets no warm-up; once it is free, it gets it.
TEST(ServerWarmUp, AServerAtWorkIsWarmedOnlyOnceItIsIdle) {
    fakechat::FakeChatServer server(
        [](const Request& request) {
            if (request.path == "/v1/models") return Reply::llamaModels("m.gguf");
            if (fakechat::userMessage(request) == "busy") return Reply::stalledStream();
            return Reply::llamaGeneration(request, "x");
        },
        {.slots = 1});
    auto other = modelAt(server);
    foundation::CancellationToken hangUp;
    std::thread busy([&] {
        try {
            other.makeSession("another app")->respond("busy", {}, hangUp);
        } catch (...) {
            // given up on: the client hung up
        }
    });
    EXPECT_TRUE(waitFor(server, isChat, 1));

    auto model = modelAt(server);
    ServerWarmUp warmUp(model, kPoll);
    warmUp.setWanted(true);
    EXPECT_TRUE(waitFor(server, isSlotList, 3));
    EXPECT_EQ(countOf(server.requests(), isChat), 1u) << "warmed while the server was at work";

    hangUp.cancel();
    busy.join();
    EXPECT_TRUE(waitFor(server, isChat, 3));
}

}  // namespace
}  // namespace quendra
