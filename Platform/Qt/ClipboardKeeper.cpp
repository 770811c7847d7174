#include "Platform/Qt/ClipboardKeeper.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <charconv>
#include <chrono>
#include <csignal>
#include <memory>

#include "Platform/AppKit/Pasteboard.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/PipeReading.hpp"

extern char** environ;

namespace qtdesktop {
namespace {

constexpr auto kHandOverWait = std::chrono::seconds(2);
constexpr auto kReadWait = std::chrono::seconds(5);
constexpr int kWatchMilliseconds = 250;
constexpr std::string_view kHolding = "holding\n";

// The line at `at` without its newline, moving `at` past it; none without a newline within
// `maximum` bytes.
std::optional<std::string_view> line(std::string_view text, size_t& at, size_t maximum) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos || end - at > maximum) return std::nullopt;
    std::string_view found = text.substr(at, end - at);
    at = end + 1;
    return found;
}

}  // namespace

std::string encodeKeptClipboard(const std::vector<KeptType>& types) {
    std::string text;
    for (const KeptType& kept : types) {
        char length[24];
        const auto written = std::to_chars(length, length + sizeof length, kept.bytes.size());
        text += kept.type;
        text += '\n';
        text.append(length, written.ptr);
        text += '\n';
        text.append(kept.bytes.begin(), kept.bytes.end());
    }
    return text;
}

std::optional<std::vector<KeptType>> decodeKeptClipboard(std::string_view text) {
    std::vector<KeptType> types;
    size_t at = 0, total = 0;
    while (at < text.size()) {
        if (types.size() == kKeptTypesMaximum) return std::nullopt;
        const auto name = line(text, at, kKeptTypeNameMaximum);
        const auto length = line(text, at, 20);
        if (!name || name->empty() || !length || length->empty()) return std::nullopt;
        size_t size = 0;
        const auto parsed = std::from_chars(length->data(), length->data() + length->size(), size);
        if (parsed.ec != std::errc() || parsed.ptr != length->data() + length->size()) return std::nullopt;
        if (size > text.size() - at || size > kKeptBytesMaximum - total) return std::nullopt;
        types.push_back({std::string(*name), std::vector<uint8_t>(text.begin() + at, text.begin() + at + size)});
        at += size;
        total += size;
    }
    if (types.empty()) return std::nullopt;
    return types;
}

bool handClipboardToKeeper(OwnedClipboard contents, const std::vector<std::string>& command,
                           const std::function<void(const std::string&)>& log) {
    if (command.empty()) return false;
    std::vector<KeptType> kept;
    size_t total = 0;
    for (auto& [type, bytes] : contents) {
        if (kept.size() == kKeptTypesMaximum || type.size() > kKeptTypeNameMaximum ||
            type.find('\n') != std::string::npos || bytes.size() > kKeptBytesMaximum - total)
            continue;
        total += bytes.size();
        kept.push_back({type, std::move(bytes)});
    }
    if (kept.empty()) return false;

    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0) return false;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return false;
    }
    // Its own session, so the end of ours (a terminal closing) does not end it; nothing of ours
    // open in it but the two pipes.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const std::string& program = command.front();
    std::vector<char*> argv;
    for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(input[0]);
    close(output[1]);
    if (spawned != 0) {
        close(input[1]);
        close(output[0]);
        log("clipboard: could not start its keeper (" + program + "), so it goes with Quendra");
        return false;
    }
    // A keeper that stopped reading must not end this process with SIGPIPE.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &previous);
    const int wrote = foundation::writeAllChecked(input[1], encodeKeptClipboard(kept));
    sigaction(SIGPIPE, &previous, nullptr);
    close(input[1]);
    const auto answer =
        wrote == 0 ? foundation::readPipeToEnd(output[0], {kHolding.size(), kHandOverWait, kHandOverWait}) : std::nullopt;
    close(output[0]);
    const bool holding = answer && *answer == kHolding;
    log(holding ? "clipboard: handed to its keeper (pid " + std::to_string(child) + ", " + std::to_string(kept.size()) +
                      " types, " + std::to_string(total) + " bytes)"
                : "clipboard: its keeper (pid " + std::to_string(child) + ") did not take it, so it goes with Quendra");
    return holding;
}

int runClipboardKeeper(int input, int output, const std::function<std::optional<KeeperClipboard>()>& open) {
    const auto handed = foundation::readPipeToEnd(
        input, {kKeptBytesMaximum + kKeptTypesMaximum * (kKeptTypeNameMaximum + 22), kReadWait, kReadWait});
    const auto types = handed ? decodeKeptClipboard(*handed) : std::nullopt;
    if (!types) return 1;
    const auto clipboard = open();
    if (!clipboard || !clipboard->pasteboard || !QCoreApplication::instance()) return 1;
    appkit::Pasteboard& pasteboard = *clipboard->pasteboard;
    auto item = std::make_shared<appkit::PasteboardItem>();
    for (const KeptType& kept : *types) item->setData(kept.type, kept.bytes);
    if (!pasteboard.writeObjects({item})) return 1;
    const int64_t held = pasteboard.changeCount();
    foundation::writeAllChecked(output, std::string(kHolding));
    close(output);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!clipboard->connected() || pasteboard.changeCount() != held) QCoreApplication::quit();
    });
    watch.start(kWatchMilliseconds);
    QCoreApplication::exec();
    return 0;
}

}  // namespace qtdesktop
