#include "Velomir/ModelHub/ModelRegistry.hpp"

#include "Velomir/ModelHub/HubSession.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace velomir {
namespace {

using testhub::ScopedEnvironment;
using Value = std::optional<std::string>;

class ModelRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"REGISTRY_URL", "MODEL_REGISTRY_URL", "https_proxy", "http_proxy",
                                 "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN", "HUGGINGFACEHUB_API_TOKEN"})
            environment.set(name, std::nullopt);
        ModelRegistry::clearBaseURL();
    }
    void TearDown() override {
        ModelRegistry::clearBaseURL();
        ModelRegistry::setRepoIdOverrides({});
        ModelRegistry::setRevisionOverrides({});
    }
    ScopedEnvironment environment;
};

TEST_F(ModelRegistryTest, BaseAddressPrecedence) {
    struct Row {
        Value override, registry, modelRegistry;
        std::string expected;
    };
    const Row rows[] = {
        {{}, {}, {}, "https://huggingface.co"},
        {{}, {}, "https://model.mirror", "https://model.mirror"},
        {{}, "https://registry", "https://model.mirror", "https://registry"},
        {"https://override", "https://registry", "https://model.mirror", "https://override"},
        {{}, "", "https://model.mirror", ""},
        {{}, {}, "", ""},
        {"", "https://registry", {}, ""},
        {{}, "https://mirror/", {}, "https://mirror/"},
    };
    for (const auto& row : rows) {
        environment.set("REGISTRY_URL", row.registry);
        environment.set("MODEL_REGISTRY_URL", row.modelRegistry);
        if (row.override)
            ModelRegistry::setBaseURL(*row.override);
        else
            ModelRegistry::clearBaseURL();
        EXPECT_EQ(ModelRegistry::baseURL(), row.expected);
    }
}

TEST_F(ModelRegistryTest, AThreadsOwnBaseWinsOnlyOnThatThreadAndOnlyWhileHeld) {
    ModelRegistry::setBaseURL("https://override");
    {
        ModelRegistry::ScopedBaseURL outer(std::string("https://outer"));
        EXPECT_EQ(ModelRegistry::baseURL(), "https://outer");
        {
            ModelRegistry::ScopedBaseURL inner(std::string("https://inner"));
            EXPECT_EQ(ModelRegistry::baseURL(), "https://inner");
            std::string seenElsewhere;
            std::thread([&] { seenElsewhere = ModelRegistry::baseURL(); }).join();
            EXPECT_EQ(seenElsewhere, "https://override");
        }
        EXPECT_EQ(ModelRegistry::baseURL(), "https://outer");
        ModelRegistry::ScopedBaseURL none(std::nullopt);
        EXPECT_EQ(ModelRegistry::baseURL(), "https://override");
    }
    EXPECT_EQ(ModelRegistry::baseURL(), "https://override");
    EXPECT_EQ(ModelRegistry::threadBaseURL(), std::nullopt);
}

TEST_F(ModelRegistryTest, AddressesAreJoinedUnchanged) {
    ModelRegistry::setBaseURL("https://hub");
    EXPECT_EQ(ModelRegistry::resolveURL("o/m", "a/b.bin", "main").absoluteString(),
              "https://hub/o/m/resolve/main/a/b.bin");
    EXPECT_EQ(ModelRegistry::apiModelsURL("o/m", "tree/main").absoluteString(),
              "https://hub/api/models/o/m/tree/main");
    EXPECT_EQ(ModelRegistry::apiDatasetsURL("d/s", "tree/x").absoluteString(),
              "https://hub/api/datasets/d/s/tree/x");
    EXPECT_EQ(ModelRegistry::datasetResolveURL("d/s", "f", "r").absoluteString(),
              "https://hub/datasets/d/s/resolve/r/f");
    ModelRegistry::setBaseURL("https://hub/");
    EXPECT_EQ(ModelRegistry::resolveURL("o/m", "f", "main").absoluteString(),
              "https://hub//o/m/resolve/main/f");
    environment.set("REGISTRY_URL", "");
    ModelRegistry::clearBaseURL();
    EXPECT_EQ(ModelRegistry::apiModelsURL("o/m", "tree/main").absoluteString(),
              "/api/models/o/m/tree/main");
    try {
        ModelRegistry::resolveURL("o/m", "a b", "main");
        FAIL() << "an address with a blank parsed";
    } catch (const ModelRegistry::Error& error) {
        EXPECT_STREQ(error.what(), "Invalid URL construction: /o/m/resolve/main/a b");
    }
}

TEST_F(ModelRegistryTest, OverridesMatchTheLongestKeyOnWholeComponents) {
    ModelRegistry::setRepoIdOverrides({{"owner", "mirror"}, {"owner/model", "other/model"}});
    EXPECT_EQ(ModelRegistry::resolveRepoId("owner/model"), "other/model");
    EXPECT_EQ(ModelRegistry::resolveRepoId("owner/model2"), "mirror/model2");
    EXPECT_EQ(ModelRegistry::resolveRepoId("ownerX/model"), "ownerX/model");
    EXPECT_EQ(ModelRegistry::resolveRepoId("owner"), "mirror");
    ModelRegistry::setRevisionOverride("owner", "stable");
    EXPECT_EQ(ModelRegistry::revision("owner/any", "main"), "stable");
    EXPECT_EQ(ModelRegistry::revision("owner", "main"), "stable");
    EXPECT_EQ(ModelRegistry::revision("else/any", "main"), "main");
}

TEST_F(ModelRegistryTest, ProxiesNeedAHostAndAPortAndNeverLogCredentials) {
    testhub::CapturedLog log;
    environment.set("https_proxy", "http://proxy.example:3128");
    auto proxies = ModelRegistry::proxyDictionary();
    ASSERT_TRUE(proxies);
    EXPECT_EQ(proxies->httpsProxy, (network::ProxyEndpoint{"proxy.example", 3128}));
    EXPECT_FALSE(proxies->httpProxy);
    EXPECT_EQ(log.messages("ModelRegistry").back(), "Configured HTTPS proxy: proxy.example:3128");

    for (const char* bad : {"http://proxy.example", "proxy.example:3128"}) {
        environment.set("https_proxy", bad);
        EXPECT_FALSE(ModelRegistry::proxyDictionary()) << bad;
        EXPECT_EQ(log.messages("ModelRegistry").back(), std::string("Invalid HTTPS proxy URL: ") + bad);
    }
    environment.set("https_proxy", std::nullopt);
    environment.set("http_proxy", "http://alice:s3cret@proxy");
    EXPECT_FALSE(ModelRegistry::proxyDictionary());
    EXPECT_EQ(log.messages("ModelRegistry").back(), "Invalid HTTP proxy URL: http://proxy");
}

TEST_F(ModelRegistryTest, TokenOrderAndWhereItMayGo) {
    environment.set("HF_TOKEN", "");
    environment.set("HUGGING_FACE_HUB_TOKEN", "t2");
    EXPECT_EQ(hubToken(), "");
    environment.set("HF_TOKEN", std::nullopt);
    EXPECT_EQ(hubToken(), "t2");
    environment.set("HUGGING_FACE_HUB_TOKEN", std::nullopt);
    environment.set("HUGGINGFACEHUB_API_TOKEN", "t3");
    EXPECT_EQ(hubToken(), "t3");

    ModelRegistry::setBaseURL("https://mirror.example");
    const std::pair<const char*, bool> rows[] = {
        {"https://huggingface.co/o/m/resolve/main/f", true},
        {"https://mirror.example/o/m/resolve/main/f", true},
        {"http://huggingface.co/o/m/resolve/main/f", false},
        {"https://cdn.elsewhere.example/f", false},
    };
    for (const auto& [address, allowed] : rows) {
        auto request = hubRequest(*network::URL::parse(address), 10);
        EXPECT_EQ(request.headers.value("Authorization").has_value(), allowed) << address;
    }
    ModelRegistry::setBaseURL("http://127.0.0.1:8080");
    EXPECT_EQ(hubRequest(*network::URL::parse("http://127.0.0.1:8080/f"), 10)
                  .headers.value("Authorization"),
              "Bearer t3");
}

}  // namespace
}  // namespace velomir
