#include "Platform/FoundationModels/LocalModelAddress.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace foundationmodels {
namespace {

using ::testing::HasSubstr;

TEST(LocalModelAddress, LoopbackServersAreTakenAsTheirBase) {
    const struct {
        const char* text;
        const char* base;
    } cases[] = {
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://localhost:11434/v1/", "http://localhost:11434"},
        {"http://127.0.0.1:1234/v1", "http://127.0.0.1:1234"},
        {"https://127.8.9.10:8443/", "https://127.8.9.10:8443"},
        {"http://[::1]:8000", "http://[::1]:8000"},
        {"http://[0:0:0:0:0:0:0:1]:8000", "http://[0:0:0:0:0:0:0:1]:8000"},
        {"HTTP://LOCALHOST:8080/llm", "HTTP://LOCALHOST:8080/llm"},
    };
    for (const auto& c : cases) {
        LocalModelAddress checked = checkLocalModelAddress(c.text);
        ASSERT_TRUE(checked.base) << c.text << ": " << checked.refusal;
        EXPECT_EQ(checked.base->absoluteString(), c.base);
    }
}

TEST(LocalModelAddress, EveryOtherAddressIsRefusedWithItsReason) {
    const struct {
        std::string text;
        const char* reason;
    } cases[] = {
        {"http://192.168.1.20:8080", "on this computer"},
        {"https://api.openai.com/v1", "on this computer"},
        {"http://127.0.0.1.nip.io:8080", "on this computer"},
        {"http://127.999.0.1:8080", "on this computer"},
        {"http://127.1:8080", "on this computer"},  // not four numbers: a resolver would be asked
        {"http://0.0.0.0:8080", "on this computer"},
        {"http://[::ffff:127.0.0.1]:8080", "on this computer"},
        {"http://localhost.example.com", "on this computer"},
        {"ftp://127.0.0.1/", "must start with http://"},
        {"127.0.0.1:8080", "must start with http://"},
        {"http://user:secret@127.0.0.1:8080", "user name or password"},
        {"http://127.0.0.1:8080/?key=1", "query or fragment"},
        {"http://127.0.0.1:8080/#top", "query or fragment"},
        {"http://127.0.0.1:8080/a b", "not a web address"},
        {"", "No address"},
        {"http://127.0.0.1/" + std::string(3000, 'a'), "too long"},
    };
    for (const auto& c : cases) {
        LocalModelAddress checked = checkLocalModelAddress(c.text);
        EXPECT_FALSE(checked.base) << c.text;
        EXPECT_THAT(checked.refusal, HasSubstr(c.reason)) << c.text;
    }
}

}  // namespace
}  // namespace foundationmodels
