// defaults.json as the store finds it at a start: the first byte picks what stands in its place
// (the rest of the input as a file, or a folder, a pipe, a link to /dev/zero), the rest is the
// file's text. Whatever it is, a change is saved (the file kept aside first when it is not a
// settings file), a second start reads it back, and nothing is left to save at quit.
#include "Platform/Foundation/UserDefaults.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fs::path folder = [] {
        foundation::UserDefaults::setProblemReporter([](const std::string&) {});
        return fs::temp_directory_path() / ("quendra-fuzz-defaults-" + std::to_string(::getpid()));
    }();
    const auto input = fuzzharness::familyInput(data, size, 4);
    if (!input) return 0;
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path file = folder / "defaults.json";
    switch (input->reader) {
    case 0: std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(input->data), std::streamsize(input->size)); break;
    case 1: fs::create_directories(file / "inside"); break;
    case 2: ::mkfifo(file.c_str(), 0600); break;
    default: fs::create_symlink("/dev/zero", file); break;
    }
    {
        foundation::UserDefaults defaults(file);
        defaults.set("fuzz.saved", int64_t(7));
        defaults.saveBeforeQuit();
    }
    if (foundation::UserDefaults(file).integer("fuzz.saved") != 7) std::abort();  // the change was lost
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with("defaults.json.unsaved-")) std::abort();
    return 0;
}
