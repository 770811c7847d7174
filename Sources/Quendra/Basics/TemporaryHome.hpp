#pragma once
// For tests: a private temporary folder that HOME and every XDG folder (and, outside a session,
// the sound server's runtime folder) point into while the object lives; removed afterwards.
#include "Platform/Foundation/testdata/ScratchRoot.hpp"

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
    TemporaryHome() : root_(testscratch::makeFolder("quendra-test")) {
        point("HOME", root_);
        point("XDG_DATA_HOME", root_ / "data");
        point("XDG_STATE_HOME", root_ / "state");
        point("XDG_CONFIG_HOME", root_ / "config");
        point("XDG_CACHE_HOME", root_ / "cache");
        // A sound-server client that finds no runtime folder makes one in the temporary folder
        // ("pulse-XXXX", linked from the home): without a session's, it gets one in here.
        if (!std::getenv("PULSE_RUNTIME_PATH") && !std::getenv("XDG_RUNTIME_DIR")) {
            std::filesystem::create_directories(root_ / "pulse");
            std::filesystem::permissions(root_ / "pulse", std::filesystem::perms::owner_all);
            point("PULSE_RUNTIME_PATH", root_ / "pulse");
        }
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
