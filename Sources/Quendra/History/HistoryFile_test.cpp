#include "Sources/Quendra/History/HistoryFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Settings/TemporaryHome.hpp"

#include <gtest/gtest.h>

namespace quendra {
namespace {

TEST(HistoryFileTest, HasDictations) {
    struct Case { const char* jsonl; const char* json; bool want; };
    const std::vector<Case> cases{
        {nullptr, nullptr, false}, {"\n\n", nullptr, false}, {"{\"text\":\"hi\"}\n", nullptr, true},
        {"\n", "[{\"text\":\"hi\"}]", true}, {nullptr, "[]", false}, {nullptr, "not json", false}};
    for (const auto& c : cases) {
        testing::TemporaryHome home;
        if (c.jsonl) foundation::writeFileAtomically(home.root() / "history.jsonl", std::string(c.jsonl));
        if (c.json) foundation::writeFileAtomically(home.root() / "history.json", std::string(c.json));
        EXPECT_EQ(HistoryFile::hasDictations(home.root()), c.want)
            << (c.jsonl ? c.jsonl : "-") << " / " << (c.json ? c.json : "-");
    }
}

}  // namespace
}  // namespace quendra
