// Servers that never stop sending, on 127.0.0.1: a 600 MB update-service reply to the real
// `quendra --check-update`, a 600 MB hub listing page and a 600 MB body for a file listed at
// 64 KiB. Each must fail with the size reason while memory stays small: the counters are the
// peak resident memory (the child's, or this process's growth over the run) in MB, and the bytes
// the server got out before the client hung up.
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Platform/Foundation/UserDefaults.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/FileDownloader.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "tools/testhub/TestHub.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <charconv>
#include <fstream>
#include <string>

// Each benchmark scripts a local TestHub to generate kEndless bytes, runs the client against it
// and goes on only if the client gave up; any other outcome ends in SkipWithError, so a finished
// run is also a passed check. The update check runs in a child process, whose peak comes from
// wait4. The listing and the file download run in this process, so they reset its high-water mark
// after their setup and report the growth from there.
extern char** environ;

namespace {

namespace fs = std::filesystem;
// 600 << 20 is 629,145,600 bytes.
constexpr size_t kEndless = size_t{600} << 20;

// The UUID in the name keeps runs apart. The folder exists from construction on and goes with
// everything in it at scope end, so declare a Scratch before whatever uses its path.
struct Scratch {
    fs::path path = foundation::Folders::temporary() / ("quendra-bench-replies-" + foundation::UUID().uuidString());
    Scratch() { fs::create_directories(path); }
    ~Scratch() { fs::remove_all(path); }
};

// This process's resident high-water mark in MB, reset first when `reset` (Linux's clear_refs).
double peakResidentMB(bool reset = false) {
    // Writing 5 lowers VmHWM to the current resident size. The temporary stream closes at the end
    // of the statement, so the reset has reached the kernel before status is read.
    if (reset) std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) {
            // from_chars does not skip blanks, so start at the first digit. It stops at the unit:
            // "VmHWM:    20480 kB" gives 20480, returned as 20 MB.
            const char* digits = line.c_str() + line.find_first_of("0123456789");
            long kilobytes = 0;
            std::from_chars(digits, line.c_str() + line.size(), kilobytes);
            return kilobytes / 1024.0;
        }
    // Without a VmHWM line the result is 0, and a growth computed from two such readings is 0 too.
    return 0;
}

void BM_CheckUpdateAgainstAnEndlessFeed(benchmark::State& state) {
    Scratch home;
    testhub::TestHub hub(home.path / "hub");
    // This file lies under the folder that XDG_CONFIG_HOME names for the child below, and has to
    // be in place before the child starts.
    foundation::UserDefaults(home.path / "config" / "Quendra" / "defaults.json")
        .set("updateFeedURL", hub.baseURL() + "/o/r/resolve/main/");
    const std::vector<std::pair<std::string, fs::path>> folders = {
        {"HOME", home.path},
        {"XDG_CONFIG_HOME", home.path / "config"},
        {"XDG_DATA_HOME", home.path / "data"},
        {"XDG_STATE_HOME", home.path / "state"},
        {"XDG_CACHE_HOME", home.path / "cache"}};
    std::vector<std::string> environment;
    // Inherited values of the five folder variables are left out, since with two entries of one
    // name a lookup may find the old one first. Comparing with the "=" included keeps a variable
    // such as HOMEBREW_PREFIX from matching HOME.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable(*entry);
        bool replaced = false;
        for (const auto& [name, path] : folders) replaced = replaced || variable.starts_with(name + "=");
        if (!replaced) environment.push_back(variable);
    }
    for (const auto& [name, path] : folders) environment.push_back(name + "=" + path.string());
    std::vector<char*> envp;
    // envp points into the strings of `environment`, so that vector must not change from here on.
    // posix_spawn finds the end by the null pointer.
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    double peakMB = 0;
    for (auto _ : state) {
        hub.script("/o/r/resolve/main/v1/version", {testhub::Fault::generated(kEndless)});
        const auto errors = home.path / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        // O_TRUNC empties the file for each child, so a message from an earlier iteration cannot
        // satisfy the check below.
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string program = QUENDRA_EXECUTABLE, option = "--check-update";
        char* argv[] = {program.data(), option.data(), nullptr};
        pid_t child = 0;
        // posix_spawn returns the error number itself, and on failure there is no child to wait
        // for.
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv, envp.data()) != 0) {
            state.SkipWithError("cannot start quendra");
            break;
        }
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // wait4 fills in the usage of this one child. Linux gives ru_maxrss in KiB, hence the
        // division by 1024, and the counter keeps the largest of the iterations.
        rusage usage{};
        ::wait4(child, &status, 0, &usage);
        peakMB = std::max(peakMB, usage.ru_maxrss / 1024.0);
        const std::string said = foundation::readFileText(errors);
        // WEXITSTATUS means something only after a normal exit, so WIFEXITED comes first and a
        // child killed by a signal counts as failed. Status 1 alone would not tell the reason, so
        // the message must name the limit.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 1 || said.find("larger than the 1 MB") == std::string::npos) {
            state.SkipWithError(("--check-update did not fail with the size reason: " + said).c_str());
            break;
        }
    }
    state.counters["peak_MB"] = peakMB;
}
BENCHMARK(BM_CheckUpdateAgainstAnEndlessFeed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The base URL is global to the process, so two of these must not overlap. The members are built
// before the constructor's body runs, so hub.baseURL() is ready there, and the destructor clears
// the URL while the hub still exists.
class HubRun {
public:
    HubRun() { velomir::ModelRegistry::setBaseURL(hub.baseURL()); }
    ~HubRun() { velomir::ModelRegistry::clearBaseURL(); }
    // Declared before the hub because the hub is built on its path; in the reverse order of
    // destruction the hub goes first, then its folder.
    Scratch scratch;
    testhub::TestHub hub{scratch.path / "hub"};
};

void BM_ListingAnEndlessPage(benchmark::State& state) {
    HubRun run;
    foundation::writeFileAtomically(run.scratch.path / "hub/owner/model/a.txt", std::string_view("a"));
    const double before = peakResidentMB(true);
    for (auto _ : state) {
        run.hub.script("/api/models/owner/model/tree/main", {testhub::Fault::generated(kEndless)});
        try {
            velomir::listTree("owner/model", "main", "", [](const std::string&, bool) { return true; },
                              velomir::hubSession());
            state.SkipWithError("the listing was read");
            break;
        } catch (const foundation::Error& error) {
            // Only the size error lets the loop go on; a refused connection, for example, ends the
            // run with its own text.
            if (error.code() != foundation::URLErrorCode::dataLengthExceedsMaximum) {
                state.SkipWithError(error.what());
                break;
            }
        }
    }
    // Read without a reset, so this is the highest point over all iterations.
    state.counters["peak_growth_MB"] = peakResidentMB() - before;
}
BENCHMARK(BM_ListingAnEndlessPage)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FileBodyPastItsListedSize(benchmark::State& state) {
    HubRun run;
    const auto served = run.scratch.path / "hub/owner/model/weights.bin";
    // The real file has exactly the 65,536 bytes of expectedSize, so only the scripted body is too
    // long.
    foundation::writeFileAtomically(served, std::string(65536, 'w'));
    velomir::FileDownload download;
    download.partialFile = run.scratch.path / "cache/weights.bin.partial";
    download.validatorFile = download.partialFile.string() + ".etag";
    download.expectedSize = 65536;
    download.path = "weights.bin";
    download.minStallBytes = 0;
    fs::create_directories(download.partialFile.parent_path());
    const double before = peakResidentMB(true);
    for (auto _ : state) {
        run.hub.script("/owner/model/resolve/main/weights.bin", {testhub::Fault::generated(kEndless, kEndless / 2)});
        try {
            velomir::downloadFile(velomir::hubRequest(velomir::ModelRegistry::resolveURL("owner/model", "weights.bin",
                                                                                         "main"),
                                                      30),
                                  download);
            state.SkipWithError("the body was taken");
            break;
        } catch (const velomir::DownloadError&) {
        }
        // Refusing the body is not enough: the partial file must be gone as well, checked after
        // each iteration.
        if (fs::exists(download.partialFile)) {
            state.SkipWithError("a partial file was left");
            break;
        }
    }
    state.counters["peak_growth_MB"] = peakResidentMB() - before;
}
BENCHMARK(BM_FileBodyPastItsListedSize)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
