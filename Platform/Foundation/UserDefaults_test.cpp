#include "Platform/Foundation/UserDefaults.hpp"

#include "Platform/Foundation/FileIO.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

namespace foundation {
namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("defaults-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        file = folder / "Quendra" / "defaults.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    std::filesystem::path folder, file;
};

TEST_F(UserDefaultsTest, KeepsEveryTypeDistinctAcrossARestart) {
    DefaultsDictionary nested{{"$odd", DefaultsValue(1)}, {"plain", DefaultsValue("x")}};
    {
        UserDefaults defaults(file);
        defaults.set("flag", true);
        defaults.set("count", 3);
        defaults.set("ratio", 3.0);
        defaults.set("name", "Quenny");
        defaults.set("list", DefaultsList{DefaultsValue(1), DefaultsValue("two"), DefaultsValue(false)});
        defaults.set("dict", nested);
        defaults.set("blob", DefaultsData{0, 1, 2, 254, 255});
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.boolValue("flag"), true);
    EXPECT_EQ(reread.integer("count"), 3);
    EXPECT_FALSE(reread.doubleValue("count").has_value());
    EXPECT_EQ(reread.doubleValue("ratio"), 3.0);
    EXPECT_FALSE(reread.integer("ratio").has_value());
    EXPECT_EQ(reread.string("name"), "Quenny");
    EXPECT_EQ(reread.list("list")->size(), 3u);
    EXPECT_EQ(reread.dictionary("dict"), nested);
    EXPECT_EQ(reread.data("blob"), (DefaultsData{0, 1, 2, 254, 255}));
    EXPECT_FALSE(reread.dictionary("blob").has_value());
}

TEST_F(UserDefaultsTest, RemovedKeyIsGoneAfterRestart) {
    {
        UserDefaults defaults(file);
        defaults.set("a", 1);
        defaults.set("b", 2);
        defaults.remove("a");
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.keys(), std::vector<std::string>{"b"});
}

TEST_F(UserDefaultsTest, UnreadableFileIsKeptAsideBeforeBeingReplaced) {
    writeFileAtomically(file, std::string_view("{not json"));
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.keys().empty());
    defaults.set("a", 1);
    EXPECT_EQ(readFileText(file.string() + ".unreadable"), "{not json");
    EXPECT_EQ(UserDefaults(file).integer("a"), 1);
}

}  // namespace
}  // namespace foundation
