/*
 * Runs HTTPSession against a local test hub that answers a path with scripted replies. The tests
 * cover the body limit for streamed and whole reads, and the two ways of calling a streamed read
 * off. Each test scripts the hub first, with one reply for each transfer it makes, then looks at
 * the bytes delivered and the error thrown.
 */
#include "Platform/Network/HTTPSession.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <thread>

namespace network {
namespace {

using testhub::Fault;
using ::testing::HasSubstr;

constexpr const char* kPath = "/o/r/resolve/main/body.bin";
constexpr uint64_t kLimit = 1 << 20;

class HTTPSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        foundation::writeFileAtomically(folder.path() / "o/r/body.bin", std::string(64 * 1024, 'b'));
    }
    HTTPRequest request(uint64_t maximum = 0) const {
        // The 20 is timeoutInterval, so a stalled transfer fails after 20 idle seconds instead of
        // the default 60.
        HTTPRequest made{*URL::parse(hub.baseURL() + kPath), {}, 20};
        made.maximumBodyLength = maximum;
        return made;
    }
    // Declared before the hub, whose initializer reads the folder's path.
    testhub::TemporaryFolder folder;
    testhub::TestHub hub{folder.path()};
};

TEST_F(HTTPSessionTest, ABodyPastTheLimitFailsWithTheSizeReasonAndNoChunkPastIt) {
    struct Case {
        const char* name;
        Fault reply;
        bool fails;
        bool bodyStarts;  // some chunks arrive before the failure
    };
    // Bodies of exactly the limit must pass, which pins the comparison as "greater than", both
    // with an announced length and without one.
    const Case cases[] = {
        {"announced larger", Fault::generated(3 * kLimit, 3 * kLimit), true, false},
        {"sent larger, no length", Fault::generated(3 * kLimit), true, true},
        {"exactly the limit", Fault::generated(kLimit, kLimit), false, true},
        {"exactly the limit, no length", Fault::generated(kLimit), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hub.script(kPath, {c.reply});
        uint64_t delivered = 0;
        HTTPSession::Handlers handlers;
        handlers.onData = [&](const char*, size_t length) { return delivered += length, true; };
        std::optional<foundation::Error> failure;
        try {
            HTTPSession().perform(request(kLimit), handlers, foundation::CancellationToken());
        } catch (const foundation::Error& error) {
            failure = error;
        }
        // Holds for failing cases too: a chunk that would cross the limit is never handed over in
        // part.
        EXPECT_LE(delivered, kLimit);
        EXPECT_EQ(failure.has_value(), c.fails);
        if (!c.fails) {
            EXPECT_EQ(delivered, kLimit);
        }
        if (c.fails && !c.bodyStarts) {
            EXPECT_EQ(delivered, 0u);
        }
        if (failure) {
            EXPECT_EQ(failure->domain(), foundation::kURLErrorDomain);
            EXPECT_EQ(failure->code(), foundation::URLErrorCode::dataLengthExceedsMaximum);
            EXPECT_THAT(failure->what(), HasSubstr("larger than the 1 MB (1048576 bytes)"));
        }
    }
}

// Both replies are 2 MiB. The first read fails at 1 MiB although its request sets no limit; the
// second succeeds under 4 MiB although its request allows only 1 MiB.
TEST_F(HTTPSessionTest, AWholeReadTakesItsOwnLimitOverTheRequests) {
    hub.script(kPath, {Fault::generated(2 * kLimit), Fault::generated(2 * kLimit)});
    EXPECT_THROW(HTTPSession().data(request(0), kLimit), foundation::Error);
    auto [body, response] = HTTPSession().data(request(kLimit), 4 * kLimit);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(body.size(), 2 * kLimit);
}

TEST_F(HTTPSessionTest, AStreamedReadIsCalledOffByItsHandlerOrItsToken) {
    hub.script(kPath, {Fault::trickle(1024, 0.02), Fault::trickle(1024, 0.02)});
    HTTPSession::Handlers stopAtFirst;
    int chunks = 0;
    // The first call raises chunks to 1, and 1 < 1 is false, so the handler stops at once; the
    // count checked below shows that no further chunk came.
    stopAtFirst.onData = [&](const char*, size_t) { return ++chunks < 1; };
    try {
        HTTPSession().perform(request(), stopAtFirst, foundation::CancellationToken());
        ADD_FAILURE() << "the handler did not call the transfer off";
    } catch (const foundation::Error& error) {
        EXPECT_EQ(error.code(), foundation::URLErrorCode::cancelled);
    }
    EXPECT_EQ(chunks, 1);

    foundation::CancellationToken token;
    HTTPSession::Handlers cancelFromAnotherThread;
    std::thread canceller;
    cancelFromAnotherThread.onData = [&](const char*, size_t) {
        // Started only once, since assigning to a thread that is still joinable ends the process.
        // For the same reason it is joined before the test returns.
        if (!canceller.joinable()) canceller = std::thread([&] { token.cancel(); });
        return true;
    };
    EXPECT_THROW(HTTPSession().perform(request(), cancelFromAnotherThread, token), foundation::Error);
    if (canceller.joinable()) canceller.join();
}

}  // namespace
}  // namespace network
