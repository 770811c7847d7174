#pragma once
// For tests: a private temporary folder that HOME and every XDG folder point into while the
// object lives; removed afterwards.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace quendra::testing {

class TemporaryHome {
public:
    TemporaryHome() {
        static int serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("quendra-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        point("HOME", root_);
        point("XDG_DATA_HOME", root_ / "data");
        point("XDG_STATE_HOME", root_ / "state");
        point("XDG_CONFIG_HOME", root_ / "config");
        point("XDG_CACHE_HOME", root_ / "cache");
    }
    ~TemporaryHome() {
        for (const auto& [name, value] : saved_) {
            if (value) ::setenv(name.c_str(), value->c_str(), 1);
            else ::unsetenv(name.c_str());
        }
        // A file a background write still renames inside may come and go during the walk: try
        // again rather than throw from a destructor.
        std::error_code error;
        for (int attempt = 0; attempt < 5; ++attempt)
            if (std::filesystem::remove_all(root_, error) != static_cast<std::uintmax_t>(-1)) break;
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& root() const { return root_; }

private:
    void point(const std::string& name, const std::filesystem::path& path) {
        const char* old = std::getenv(name.c_str());
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv(name.c_str(), path.c_str(), 1);
    }
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace quendra::testing
