// quendra-testhub [--set NAME]... FOLDER: the speech package's model hub without the public
// one, for developers and the scripted checks. Writes the named generated sets (any that
// `velomir-dev write-bundles --list` names; without --set the recognizer, diarizer and
// natural-voice sets) into FOLDER/hub as the hub lays out its repositories, and the scripted
// recording "talk" ("Hello world again.") as FOLDER/talk.wav, then serves FOLDER/hub on
// 127.0.0.1 until standard input ends or the process is interrupted. The first line printed is
// the address to give REGISTRY_URL (or QUENDRA_MODELS); every reply is a line on standard error:
// method, target, status and body bytes.
#include "tools/mlbundle/GeneratedSets.hpp"
#include "tools/mlbundle/ScriptedRecordings.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/velomir-dev/CommandArguments.hpp"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: quendra-testhub [--set NAME]... FOLDER";

// The sets the command line names, or the default ones; a name twice is written once.
std::vector<const mlbundle::GeneratedSet*> chosenSets(const std::vector<std::string>& names) {
    std::vector<const mlbundle::GeneratedSet*> sets;
    for (const auto& name : names) {
        const auto* set = mlbundle::findGeneratedSet(name);
        if (!set) {
            std::string known;
            for (const auto& each : mlbundle::generatedSets()) known += (known.empty() ? "" : ", ") + std::string(each.name);
            throw commandline::UsageError("unknown set '" + name + "' (the sets: " + known + ")");
        }
        if (std::find(sets.begin(), sets.end(), set) == sets.end()) sets.push_back(set);
    }
    if (names.empty())
        for (const auto& set : mlbundle::generatedSets())
            if (set.servedByDefault) sets.push_back(&set);
    return sets;
}

// The request's target is the client's text: bytes that are not printable ASCII are shown as
// "?", so no request can write control sequences to the terminal.
std::string printable(std::string text) {
    for (char& c : text)
        if (c < 0x20 || c > 0x7e) c = '?';
    return text;
}

void logReply(const testhub::ReplyRecord& reply) {
    const std::string line = printable(reply.method) + " " + printable(reply.target) + " " +
                             std::to_string(reply.status) + " " + std::to_string(reply.bytes) + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {}
}

}  // namespace

int main(int argc, char** argv) {
    try {
        commandline::CommandArguments arguments(std::vector<std::string>(argv + 1, argv + argc));
        const auto sets = chosenSets(arguments.values("--set"));
        const std::filesystem::path folder = std::filesystem::absolute(arguments.positional("FOLDER"));
        arguments.finish();

        const auto hub = folder / "hub";
        for (const auto* set : sets) set->write(hub);
        mlbundle::writeScriptedRecording(*mlbundle::findScriptedRecording("talk"), folder / "talk.wav");
        testhub::TestHub server(hub);
        server.setReplyObserver(logReply);
        std::cout << server.baseURL() << "\n"
                  << "Serving the generated models from " << hub.string() << " until standard input ends.\n"
                  << "Try, with a models folder of its own so the real one is left alone:\n"
                  << "  XDG_DATA_HOME=" << (folder / "data").string() << " QUENDRA_MODELS=" << server.baseURL()
                  << " scripts/quendra --transcribe " << (folder / "talk.wav").string() << "\n"
                  << "  XDG_DATA_HOME=" << (folder / "data").string() << " REGISTRY_URL=" << server.baseURL()
                  << " scripts/velomir-dev transcribe " << (folder / "talk.wav").string() << std::endl;
        ::signal(SIGPIPE, SIG_IGN);
        for (int c; (c = std::getchar()) != EOF;) {}
        return 0;
    } catch (const commandline::UsageError& error) {
        std::cerr << "quendra-testhub: " << error.what() << "\n" << kUsage << "\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "quendra-testhub: " << error.what() << "\n";
        return 1;
    }
}
