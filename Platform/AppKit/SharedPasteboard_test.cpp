#include "Platform/AppKit/SharedPasteboard.hpp"

#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace appkit {
namespace {

// Points XDG_RUNTIME_DIR at a fresh folder for the test's life.
class RuntimeFolder {
public:
    RuntimeFolder() {
        char pattern[] = "/tmp/quendra-runtime-XXXXXX";
        path_ = ::mkdtemp(pattern);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) previous_ = old;
        ::setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (previous_) ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        else ::unsetenv("XDG_RUNTIME_DIR");
        std::filesystem::permissions(path_ / "quendra-pasteboards", std::filesystem::perms::owner_all);
        std::filesystem::remove_all(path_);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

struct CountingProvider : PasteboardItemDataProvider {
    int reads = 0;
    void provideData(PasteboardItem& item, const std::string& type) override {
        ++reads;
        item.setString(type, "lent " + std::to_string(reads));
    }
};

TEST(SharedPasteboard, NamesFromTheCommandLineCannotLeaveTheFolder) {
    for (const char* bad : {"", "../x", "a/b", ".hidden", "/etc/passwd", "."}) EXPECT_FALSE(isValidSharedPasteboardName(bad)) << bad;
    EXPECT_TRUE(isValidSharedPasteboardName("com.quendra.clip-read-test.42"));
    RuntimeFolder runtime;
    MemoryPasteboard pasteboard;
    EXPECT_THROW(PasteboardServer("../escape", pasteboard), foundation::Error);
    EXPECT_THROW(readSharedPasteboardString(".hidden"), foundation::Error);
    EXPECT_THROW(PasteboardServer(std::string(200, 'n'), pasteboard), foundation::Error);  // too long for a socket
}

TEST(SharedPasteboard, TheOwnerAnswersEveryReadThroughItsProvider) {
    RuntimeFolder runtime;
    MemoryPasteboard pasteboard;
    auto provider = std::make_shared<CountingProvider>();
    auto item = std::make_shared<PasteboardItem>();
    item->setDataProvider(provider, {pasteboardTypeString});
    pasteboard.writeObjects({item});
    {
        PasteboardServer server("shared.test", pasteboard);
        struct stat info {};
        ASSERT_EQ(::stat((runtime.path() / "quendra-pasteboards").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(readSharedPasteboardString("shared.test"), "lent 1");
        EXPECT_EQ(readSharedPasteboardString("shared.test"), "lent 2");
        EXPECT_EQ(readSharedPasteboardString("shared.test", "text/html"), std::nullopt);
        pasteboard.setString(std::string(100000, 'x'));
        EXPECT_EQ(readSharedPasteboardString("shared.test")->size(), 100000u);
    }
    EXPECT_THROW(readSharedPasteboardString("shared.test"), foundation::Error);  // the owner is gone
}

TEST(SharedPasteboard, AFolderOthersCanEnterIsRefused) {
    RuntimeFolder runtime;
    std::filesystem::create_directory(runtime.path() / "quendra-pasteboards");
    ::chmod((runtime.path() / "quendra-pasteboards").c_str(), 0755);
    MemoryPasteboard pasteboard;
    EXPECT_THROW(PasteboardServer("shared.test", pasteboard), foundation::Error);
}

}  // namespace
}  // namespace appkit
