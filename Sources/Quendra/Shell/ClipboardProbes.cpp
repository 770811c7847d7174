/*
 * Runs the probes that measure and exercise pasting. One pastes through the session's real
 * backends and leaves its findings in the app log. Another lends text over an in-memory pasteboard
 * shared under a per-process name and starts this same executable again as the reader. Parent and
 * child keep in step over pipes: the child prints "ready", waits for a line on standard input,
 * reads twice and prints both timings, which the parent joins with the loan's last message into
 * one line per delay.
 */
#include "Sources/Quendra/Shell/ClipboardProbes.hpp"

#include "Platform/AppKit/SharedPasteboard.hpp"
#include "Platform/Foundation/Clock.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/AppLog.hpp"
#include "Sources/Quendra/Insertion/ClipboardLoan.hpp"
#include "Sources/Quendra/Insertion/Paster.hpp"
#include "Sources/Quendra/Shell/CommandLine.hpp"
#include "Sources/Quendra/Shell/CommandLineSupport.hpp"
#include "Sources/Quendra/Shell/LinuxDesktop.hpp"

#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>
#include <unistd.h>

namespace quendra {
namespace {

void sleepFor(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

// `pattern` must take exactly one double. The result is cut at 63 characters, which the short
// patterns used here don't reach: "%.2f" turns 0.05 into "0.05" and 0.1 into "0.10".
std::string format(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The lines the reader child wrote: each chunk is decoded by itself (malformed bytes replaced)
// and split at line feeds, empty pieces dropped.
void collectLines(foundation::ChildProcess& child, std::vector<std::string>& lines) {
    // No partial line is carried over to the next call, so the reader sends a message together
    // with its line feed in one write.
    const std::string chunk = unicode::utf8(unicode::codePoints(child.readAvailable()));
    size_t start = 0;
    while (start < chunk.size()) {
        size_t end = chunk.find('\n', start);
        if (end == std::string::npos) end = chunk.size();
        if (end > start) lines.push_back(chunk.substr(start, end - start));
        // Steps over the line feed. After a last piece without one, `end` is the chunk's size, so
        // `start` passes it and the loop ends.
        start = end + 1;
    }
}

// One loan of "dictated" over "before", read by a child process `delay` seconds apart.
std::string clipReadLine(appkit::MemoryPasteboard& pasteboard, const std::string& name, double delay) {
    foundation::Dispatcher& dispatcher = foundation::systemDispatcher();
    foundation::MainLoop& loop = dispatcher.mainLoop();
    pasteboard.setString("before");
    std::string lastMessage;
    // The message callback keeps just the latest line, which closes the report after " | ".
    auto loan = ClipboardLoan::lend(
        pasteboard, "dictated", [] { return uint64_t{0}; }, [&](const std::string& line) { lastMessage = line; },
        dispatcher);
    // /proc/self/exe names the running binary whatever path it was started by, so the reader comes
    // from the same build.
    foundation::ChildProcess child({"/proc/self/exe", "--clip-reader", name, format("%g", delay)});
    std::vector<std::string> lines;
    // Waiting for "ready" keeps the child's start-up time out of the loan. The exit check ends the
    // wait for a child that fails before it prints anything.
    while (lines.empty() && !child.exitResult()) {
        loop.runFor(0.01);
        collectLines(child, lines);
    }
    // The loan begins before "go" is sent, so the first read can't come ahead of it.
    loan->begin(dispatcher.clock().monotonicSeconds());
    child.write("go\n");
    // Both ends are needed: the loan's outcome brings the closing message, the child's exit means
    // that its reads are done.
    while (!(loan->outcome() && child.exitResult())) {
        loop.runFor(0.01);
        collectLines(child, lines);
    }
    loop.runFor(0.05);
    collectLines(child, lines);
    std::string line = format("reads %.2fs apart: ", delay);
    for (size_t i = 1; i < lines.size(); ++i) line += (i > 1 ? "; " : "") + lines[i];
    return line + " | " + lastMessage;
}

}  // namespace

bool isClipReaderSeconds(const std::string& text) {
    // The parser also takes signs, "inf" and "nan". Asking for a digit or a point first refuses
    // "+1", "-1" and "nan" here, while ".5" goes on to be parsed.
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    const auto value = doubleFromWholeText(text);
    return value && std::isfinite(*value) && *value >= 0;
}

int runPasteTestMode(const std::vector<std::string>& arguments) {
    // The session's own backends need the toolkit's loop; Qt is given no argument of ours to read.
    const ModeDesktop desktop(arguments[0]);
    const qtdesktop::LinuxDesktopServices& services = desktop.services;
    appLog("paste-test: desktop backends: " + services.description);
    foundation::Dispatcher& dispatcher = foundation::systemDispatcher();
    EnhancedAccessibility enhanced(*services.accessibility, *services.workspace);
    Paster paster({*services.pasteboard, *services.keyboard, *services.accessibility, *services.workspace, dispatcher,
                   sleepFor, services.primarySelection.get()},
                  enhanced, appLog);
    sleepFor(1.5);  // time to bring the target app to the front
    appLog("paste-test: " + paster.diagnostics());
    // Until an app read the text (or it was typed), which may wait for the desktop to ask the
    // user first; at most a minute.
    bool finished = false;
    // A false return means there is no callback to wait for, so the loop below is skipped.
    if (!paster.paste(arguments[2], [&finished](bool, const std::string&) { finished = true; })) finished = true;
    // 600 turns of 0.1 s make the minute; a callback ends the wait after the turn it arrives in.
    for (int tenth = 0; !finished && tenth < 600; ++tenth) dispatcher.mainLoop().runFor(0.1);
    dispatcher.mainLoop().runFor(0.2);
    // The status doesn't tell whether the text arrived; that is left to the log.
    return 0;
}

int runClipReadTestMode(const std::vector<std::string>&) {
    // The process id keeps two runs at the same time from sharing one pasteboard name.
    const std::string name = "com.quendra.clip-read-test." + std::to_string(::getpid());
    // Declared before the server that is given it, so it is destroyed after the server.
    appkit::MemoryPasteboard pasteboard;
    try {
        appkit::PasteboardServer server(name, pasteboard);
        for (double delay : {0.0, 0.05, 0.1, 0.2}) foundation::writeAll(STDOUT_FILENO, clipReadLine(pasteboard, name, delay) + "\n");
    } catch (const foundation::Error& error) {
        // Unwinding has already destroyed the server here, which matters because failAndExit
        // leaves through std::exit and runs no destructors of locals.
        failAndExit(error.localizedDescription());
    }
    return 0;
}

int runClipReaderMode(const std::vector<std::string>& arguments) {
    const std::string& name = arguments[2];
    const double seconds = doubleFromWholeText(arguments[3]).value_or(0);  // checked by its mode row
    if (!appkit::isValidSharedPasteboardName(name)) failAndExit("Not a pasteboard name: \"" + name + "\".");
    foundation::writeAll(STDOUT_FILENO, "ready\n");
    std::string go;
    // Also returns at the end of input, so a closed standard input lets the reads go ahead instead
    // of hanging.
    std::getline(std::cin, go);
    auto timedRead = [&](int number) {
        const auto start = std::chrono::steady_clock::now();
        auto text = appkit::readSharedPasteboardString(name);
        // Taken before any formatting, so the figure covers the pasteboard read alone.
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        char line[96];
        std::snprintf(line, sizeof line, "read %d took %.1f ms: ", number, took.count());
        // The 96 bytes hold just the fixed prefix; the text is appended at full length. A
        // pasteboard without text shows as "nil".
        return line + text.value_or("nil");
    };
    try {
        // The pause runs from the end of the first read to the start of the second. Nothing is
        // written until both are done, so output doesn't disturb the timing.
        const std::string first = timedRead(1);
        sleepFor(seconds);
        const std::string second = timedRead(2);
        foundation::writeAll(STDOUT_FILENO, first + "\n" + second + "\n");
    } catch (const foundation::Error& error) {
        failAndExit(error.localizedDescription());
    }
    return 0;
}

}  // namespace quendra
