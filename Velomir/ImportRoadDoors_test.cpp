// The doors of the road from public weights to a model set, each met as a user's machine may meet
// it: every one ends within a second or two with its message, and nothing half made is left to use.
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Velomir/ASR/ParakeetImport/ParakeetSetMaking.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/Foundation/VocabularyFile.hpp"
#include "Velomir/ModelHub/HubFilesDownload.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RetryPolicy.hpp"
#include "Velomir/TTS/FrontEnd/KokoroEspeakFrontEnd.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <thread>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

constexpr const char* kListing = "/api/models/owner/model/tree/main";

// A hub serving owner/model's one file, and a folder to fetch it into.
class ImportRoadDoorsTest : public ::testing::Test {
protected:
    // The listing and the download both work on one file of 65536 bytes, the size the first door
    // checks afterwards. A delay scale of 0 takes the waiting out of retries, so a door's measured
    // time is that of the code it meets. The scale is shared by the whole process, which is why
    // the destructor sets it back to 1.
    ImportRoadDoorsTest() : hub_(folder_.path() / "hub"), base_(hub_.baseURL()) {
        foundation::writeFileAtomically(folder_.path() / "hub/owner/model/weights.bin", std::string(65536, 'w'));
        RetryPolicy::setDelayScale(0);
    }
    ~ImportRoadDoorsTest() override { RetryPolicy::setDelayScale(1); }

    fs::path fetched() const { return folder_.path() / "fetched"; }
    void download() const {
        ModelHub::downloadHubFiles({"owner/model", "main", {"weights.bin"}}, fetched(), DownloadConfig::defaults(),
                                   ProgressReporter{});
    }
    // A program that takes its input and never answers.
    fs::path silentProgram() const {
        // The shell replaces itself with sleep through exec, so there is one process to end and no
        // child that could outlive it. Its 60 s are far beyond the 3.5 s a door may take, so a
        // caller that waited for the program's own end would fail the test.
        const fs::path program = folder_.path() / "espeak-ng";
        foundation::writeFileAtomically(program, std::string_view("#!/bin/sh\nexec sleep 60\n"));
        fs::permissions(program, fs::perms::owner_all);
        return program;
    }
    // Runs `run` on a thread of its own under a token that `cancelAfter` seconds later is
    // cancelled (never when negative), for as long as it takes.
    static std::string errorUnder(double cancelAfter, const std::function<void()>& run) {
        // The token lives on the calling thread and is made current on the worker by the scope, so
        // code that asks for the current token there sees the cancel sent from here. The error
        // string is written by the worker and read only after join, so it needs no lock.
        foundation::CancellationToken token;
        std::string error;
        std::thread worker([&] {
            const foundation::CancellationScope scope(token);
            error = testhub::errorOf(run);
        });
        // With a negative value nothing is cancelled from here and join waits until the work ends
        // by itself, by its own time limit or by a cancel from inside `run`.
        if (cancelAfter >= 0) {
            std::this_thread::sleep_for(std::chrono::duration<double>(cancelAfter));
            token.cancel();
        }
        worker.join();
        return error;
    }

    // The order of these three matters: the hub takes its folder from folder_ and base_ takes its
    // address from hub_. They are destroyed in reverse, so the folder goes last, when nothing
    // serves from it any more.
    testhub::TemporaryFolder folder_;
    testhub::TestHub hub_;
    ModelRegistry::ScopedBaseURL base_;
};

TEST_F(ImportRoadDoorsTest, EachDoorEndsAtOnceWithItsMessageAndLeavesNothingHalfMade) {
    // Made before the loop, so the time it takes is not counted against the door that uses it.
    const fs::path checkpoint = folder_.path() / "checkpoint";
    testing::writeTinyParakeetCheckpoint(checkpoint);
    const fs::path set = folder_.path() / "Models" / "parakeet-tdt-0.6b-v3";
    struct Door {
        const char* name;
        std::function<std::string()> meet;  // the error, or "no error"
        std::string message;
        std::function<void()> check;  // what is left afterwards
    } doors[] = {
        {"a pipe left where the download's partial file goes",
         [&] {
             // Opening a pipe that has no other end blocks, so a download that opened the leftover
             // as it stands would hang here. The door passes only if the pipe is replaced by a
             // regular file and the whole body arrives.
             fs::create_directories(fetched());
             EXPECT_EQ(::mkfifo((fetched() / "weights.bin.partial").c_str(), 0600), 0);
             return testhub::errorOf([&] { download(); });
         },
         "no error",
         [&] {
             EXPECT_EQ(fs::file_size(fetched() / "weights.bin"), 65536u);
             EXPECT_FALSE(fs::exists(fetched() / "weights.bin.partial"));
         }},
        {"a disk with less free space than the download",
         [&] {
             // The door before this one left a complete weights.bin, which has to go so that this
             // download has something to fetch and the check below can tell that no file was made.
             fs::remove_all(fetched());
             // 1 << 50 is 1,125,899,906,842,624 bytes, which the message shows as "1 PB". Only the
             // listing claims this size, so the refusal must come from the announced number. The
             // expected text stops after the comma because what follows depends on the machine.
             const auto petabyte = std::int64_t(1) << 50;
             hub_.script(kListing, {testhub::Fault::listingBody(
                                       nlohmann::json::array({{{"type", "file"}, {"path", "weights.bin"}, {"size", petabyte}}})
                                           .dump())});
             return testhub::errorOf([&] { download(); });
         },
         "Not enough free space in " + fetched().string() + " for weights.bin: it needs 1 PB, ",
         [&] {
             EXPECT_FALSE(fs::exists(fetched() / "weights.bin"));
             EXPECT_FALSE(fs::exists(fetched() / "weights.bin.partial"));
         }},
        {"an espeak-ng that never answers",
         [&] { return errorUnder(-1, [&] { KokoroEspeakFrontEnd::espeakReadings({"quendra"}, silentProgram()); }); },
         "espeak-ng did not answer within 3 s", {}},
        {"the reading called off while espeak-ng does not answer",
         [&] { return errorUnder(0.2, [&] { KokoroEspeakFrontEnd::espeakReadings({"quendra"}, silentProgram()); }); },
         "The operation was cancelled", {}},
        {"a vocabulary piece that turns the text around it",
         [&] {
             const auto pieces = keyedPieces(R"(["\u202Eevil", "a\u2066b\u2069c\u200E\u200F\u061C", "\u202A\u202B\u202C\u202Dok"])",
                                             PieceForms::arrayOrObject);
             std::string joined;
             for (const auto& piece : pieces) joined += piece.piece + "|";
             return joined;
         },
         "evil|abc|ok|", {}},
        {"SIGTERM while the set is made",
         [&] {
             return errorUnder(-1, [&] {
                 // Taken on the worker thread, where errorUnder has made its token current. The
                 // callback cancels the work from within once progress passes 0.2, so the set is
                 // under way by then and the test needs no timing of its own.
                 const foundation::CancellationToken token = foundation::CancellationToken::current();
                 makeParakeetSet(checkpoint, set, ParakeetEncoderPrecision::int8, [&](double done) {
                     if (done > 0.2) token.cancel();  // as the signal's watcher cancels the command's work
                 });
             });
         },
         "The operation was cancelled",
         [&] {
             // Neither the finished set nor a staging folder beside it may remain, since a later
             // run could take either for usable work.
             EXPECT_FALSE(fs::exists(set));
             EXPECT_EQ(testing::stagingFoldersBeside(set), 0);
         }},
    };
    // The doors run in the order of the table, and the second relies on clearing what the first
    // one left.
    for (const auto& door : doors) {
        SCOPED_TRACE(door.name);
        const auto started = std::chrono::steady_clock::now();
        const std::string error = door.meet();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_THAT(error, HasSubstr(door.message));
        // This leaves half a second above the 3 s that espeak-ng is given to answer, the longest
        // wait the table expects.
        EXPECT_LT(seconds, 3.5);
        // A door written with {} has an empty function here, which tests false and is skipped.
        if (door.check) door.check();
    }
}

}  // namespace
}  // namespace velomir
