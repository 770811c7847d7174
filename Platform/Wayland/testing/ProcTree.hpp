#pragma once
// A /proc tree in a private folder, written as the kernel shows it: status with its Uid line,
// stat with a command name holding spaces and parentheses, environ NUL-separated, comm, and exe
// a link to the executable. For the tests that find a Wayland window's process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Wayland/ToplevelProcesses.hpp"

namespace waylanddesktop::testing {

namespace fs = std::filesystem;

inline constexpr uint32_t kUser = 1000;
inline const std::string kSocket = "/run/user/1000/wayland-1";

struct Process {
    int pid;
    int parent;
    std::string executable;
    std::string environment;  // NUL-separated, as environ holds it
    uint32_t uid = kUser;
};

class ProcTree : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("toplevel-processes-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "self");  // not a process
    }
    void TearDown() override { fs::remove_all(root); }

    void add(const Process& p) {
        const fs::path folder = root / std::to_string(p.pid);
        fs::create_directories(folder);
        std::ofstream(folder / "status") << "Name:\tx\nUmask:\t0022\nState:\tS (sleeping)\nUid:\t" << p.uid << "\t"
                                         << p.uid << "\t" << p.uid << "\t" << p.uid << "\nGid:\t1000\n";
        std::ofstream(folder / "stat") << p.pid << " (odd (name) x) S " << p.parent << " 1 1 0 -1\n";
        std::ofstream(folder / "environ", std::ios::binary) << p.environment;
        std::ofstream(folder / "comm") << fs::path(p.executable).filename().string().substr(0, 15) << "\n";
        fs::create_symlink(p.executable, folder / "exe");
    }
    std::optional<int32_t> find(const std::vector<std::string>& programs) const {
        return ProcessTable(root.string(), kUser).uniqueProcess(programs, kSocket);
    }

    fs::path root;
};

}  // namespace waylanddesktop::testing
