#include "Sources/Quendra/Transcription/ModelSource.hpp"

#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"
#include "Velomir/Diarization/Offline/OfflineDiarizerManager.hpp"
#include "Velomir/ASR/ParakeetImport/testdata/TinyParakeetCheckpoint.hpp"
#include "Velomir/ModelHub/DamagedModel.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubSession.hpp"
#include "Velomir/ModelHub/ModelHubTestFixture.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/RepoDownload.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>

namespace quendra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using velomir::AsrModelVersion;
using velomir::ModelRegistry;

// The application log and the package's downloads both in a private folder, with two hubs: the
// fixture's own (our model copy) and a second one (the public hub).
class ModelSourceTest : public velomir::testing::ModelHubTest {
protected:
    void SetUp() override {
        ModelHubTest::SetUp();
        environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
    }
    // A recognizer model set served by the fixture's hub for `version`.
    void serveSpeechModel(AsrModelVersion version) const {
        for (const auto& bundle : velomir::AsrModels::requiredModels(version))
            serveBundle(velomir::repo(version), bundle);
        nlohmann::json pieces = nlohmann::json::array();
        for (int id = 0; id < velomir::blankId(version); ++id) pieces.push_back("\u2581t" + std::to_string(id));
        serve(velomir::repo(version), velomir::AsrModels::fileNames(version).vocabulary, pieces.dump());
    }
    // Where a copied set would go, as the messages name it.
    std::filesystem::path setFolder() const { return folder.path() / "data" / "Velomir" / "Models" / "a-set"; }
    const std::string failing = "https://user:secret@mirror.invalid/models";
};

TEST_F(ModelSourceTest, EachAttemptHoldsItsOwnBaseAndOnlyTheLastErrorReachesTheCaller) {
    struct Row {
        const char* name;
        int failures;  // attempts that throw before one succeeds
        std::vector<std::string> lines;
    };
    const ModelSources sources{"https://copy.example/models", "https://hub.example"};
    const Row rows[] = {
        {"first attempt works", 0, {}},
        {"fallback works", 1,
         {"speech model (Parakeet v3): download from our model copy https://copy.example/models "
          "failed (attempt 1 failed); trying https://hub.example"}},
        {"both fail", 2,
         {"speech model (Parakeet v3): download from our model copy https://copy.example/models "
          "failed (attempt 1 failed); trying https://hub.example",
          "speech model (Parakeet v3): DOWNLOAD FAILED from both https://copy.example/models and "
          "https://hub.example: attempt 2 failed"}},
    };
    for (const Row& row : rows) {
        std::filesystem::remove(appLogFile());
        std::vector<std::string> bases;
        int attempt = 0;
        auto operation = [&](const auto&) {
            bases.push_back(ModelRegistry::baseURL());
            if (++attempt <= row.failures)
                throw std::runtime_error("attempt " + std::to_string(attempt) + " failed");
        };
        if (row.failures < 2) {
            withModelSources("speech model (Parakeet v3)", setFolder(), operation, sources);
        } else {
            EXPECT_THROW(
                try { withModelSources("speech model (Parakeet v3)", setFolder(), operation, sources); } catch (
                    const std::runtime_error& error) {
                    EXPECT_STREQ(error.what(),
                                 ("Couldn't download the speech model (Parakeet v3) from https://copy.example/models or "
                                  "https://hub.example (attempt 2 failed). Set QUENDRA_MODELS to a mirror, or place "
                                  "the model folder at " +
                                  setFolder().string() + "/.")
                                     .c_str());
                    throw;
                },
                std::runtime_error);
        }
        std::vector<std::string> expectedBases{sources.primary, sources.fallback};
        expectedBases.resize(std::min(row.failures + 1, 2));
        EXPECT_EQ(bases, expectedBases) << row.name;
        EXPECT_EQ(testing::appLogMessages(), row.lines) << row.name;
        EXPECT_EQ(ModelRegistry::baseURL(), hub.baseURL()) << row.name;  // the process-wide base stays
    }
}

TEST_F(ModelSourceTest, LogLinesAndTheFailureNeverShowUserInformationOfABase) {
    const ModelSources sources{failing, "https://token@hub.example"};
    std::string message;
    try {
        withModelSources(
            "voice detector", setFolder(),
            [&](const auto&) { throw std::runtime_error("cannot reach " + ModelRegistry::baseURL()); }, sources);
        ADD_FAILURE() << "no failure";
    } catch (const ModelUnavailable& failure) {
        message = failure.what();
    }
    EXPECT_EQ(message, "Couldn't download the voice detector from https://mirror.invalid/models or "
                       "https://hub.example (cannot reach https://hub.example). Set QUENDRA_MODELS to a mirror, "
                       "or place the model folder at " +
                           setFolder().string() + "/.");
    const auto lines = testing::appLogMessages();
    ASSERT_EQ(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_THAT(line, Not(HasSubstr("secret")));
        EXPECT_THAT(line, Not(HasSubstr("token")));
    }
    EXPECT_EQ(lines[0], "voice detector: download from our model copy https://mirror.invalid/models failed "
                        "(cannot reach https://mirror.invalid/models); trying https://hub.example");
}

// A full disk under the first source is the real reason: the fallback's own failure (it cannot
// be reached) is logged but does not replace it; a failure of the servers leaves the last word
// to the fallback as before.
// The first real reason wins: a full disk, or our copy's bad answer, is what the user reads when
// the fallback could not even be reached; when our copy gave no answer either, the fallback's
// failure is the reason.
TEST_F(ModelSourceTest, TheFirstRealReasonIsGivenWhenTheFallbackCannotBeReached) {
    const ModelSources sources{"https://copy.example/models", "https://hub.example"};
    const auto diskFull = std::make_exception_ptr(velomir::DownloadError::downloadFailed(
        "weights.bin", std::make_exception_ptr(foundation::Error::posix(ENOSPC, "cannot write the partial file"))));
    const auto unreachable = std::make_exception_ptr(foundation::Error(
        foundation::kURLErrorDomain, foundation::URLErrorCode::cannotConnectToHost, "Could not connect to the server."));
    const auto badReply = std::make_exception_ptr(velomir::DownloadError::downloadFailed(
        "weights.bin", std::make_exception_ptr(foundation::Error(foundation::kURLErrorDomain,
                                                                 foundation::URLErrorCode::badServerResponse,
                                                                 "The server sent 120 bytes, more than the 100 listed."))));
    const auto serverDown = std::make_exception_ptr(std::runtime_error("HTTP 503"));
    const auto noSuchHost = std::make_exception_ptr(foundation::Error(
        foundation::kURLErrorDomain, foundation::URLErrorCode::cannotFindHost, "No server has the name."));
    const struct {
        std::exception_ptr first;
        const char* reason;
    } rows[] = {{diskFull, "No space left on device"},
                {badReply, "more than the 100 listed"},
                {serverDown, "HTTP 503"},
                {noSuchHost, "Could not connect to the server."}};
    for (const auto& row : rows) {
        std::filesystem::remove(appLogFile());
        int attempt = 0;
        std::string message;
        try {
            withModelSources(
                "voice detector", setFolder(),
                [&](const auto&) { std::rethrow_exception(++attempt == 1 ? row.first : unreachable); }, sources);
        } catch (const ModelUnavailable& failure) {
            message = failure.what();
        }
        EXPECT_THAT(message, HasSubstr(row.reason));
        const auto lines = testing::appLogMessages();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_THAT(lines[0], HasSubstr(describeError(row.first)));
        EXPECT_THAT(lines[1], HasSubstr("Could not connect to the server."));
    }
}

// A cancellation is no missing model: it reaches the caller as it is, logs nothing, and a
// cancelled first attempt starts no second one.
TEST_F(ModelSourceTest, ACancelledAttemptEndsTheDownloadAsACancellation) {
    for (const int cancelledAttempt : {1, 2}) {
        std::filesystem::remove(appLogFile());
        int attempt = 0;
        EXPECT_THROW(withModelSources(
                         "speech model (Parakeet v3)", setFolder(),
                         [&](const auto&) {
                             if (++attempt == cancelledAttempt) throw foundation::CancellationError();
                             throw std::runtime_error("down");
                         },
                         {"https://copy.example/models", "https://hub.example"}),
                     foundation::CancellationError);
        EXPECT_EQ(attempt, cancelledAttempt);
        EXPECT_EQ(testing::appLogMessages().size(), size_t(cancelledAttempt - 1)) << cancelledAttempt;
    }
}

// Every report reaches the observer under the model's name, and the size a listing gave (in
// either attempt) is in the failure's message.
TEST_F(ModelSourceTest, TheFailureNamesTheSizeTheListingGave) {
    std::vector<std::pair<std::string, velomir::DownloadProgress>> seen;
    int attempt = 0;
    std::string message;
    try {
        withModelSources(
            "speech model (Parakeet Ultra)", setFolder(),
            [&](const velomir::DownloadProgressHandler& progress) {
                if (++attempt == 1) {
                    progress({0.0, velomir::DownloadPhase::listing()});
                    progress({0.1, velomir::DownloadPhase::downloading(0, 3), 64'000'000, 640'000'000});
                    throw std::runtime_error("connection reset");
                }
                throw std::runtime_error("not found");  // the fallback fails before its listing
            },
            {"https://copy.example/models", "https://hub.example"},
            [&](const std::string& name, const velomir::DownloadProgress& progress) { seen.emplace_back(name, progress); });
        ADD_FAILURE() << "no failure";
    } catch (const ModelUnavailable& failure) {
        message = failure.what();
    }
    EXPECT_THAT(message, ::testing::StartsWith("Couldn't download the speech model (Parakeet Ultra) (640 MB) from "
                                               "https://copy.example/models or https://hub.example (not found)."));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, "speech model (Parakeet Ultra)");
    EXPECT_EQ(seen[1].second.completedBytes, 64'000'000);
}

TEST_F(ModelSourceTest, ConcurrentDownloadsDoNotUndoEachOthersFallback) {
    // A falls back and, while on its fallback, B starts on its own primary: each sees its own.
    std::promise<void> aOnFallback, bDone;
    std::string seenByB;
    std::thread a([&] {
        int attempt = 0;
        withModelSources("speech model (Parakeet Ultra)", setFolder(),
                         [&](const auto&) {
                             if (++attempt == 1) throw std::runtime_error("down");
                             aOnFallback.set_value();
                             bDone.get_future().wait();
                             EXPECT_EQ(ModelRegistry::baseURL(), "https://a-fallback");
                         },
                         ModelSources{"https://a-primary", "https://a-fallback"});
    });
    aOnFallback.get_future().wait();
    std::thread b([&] {
        withModelSources("voice detector", setFolder(), [&](const auto&) { seenByB = ModelRegistry::baseURL(); },
                         ModelSources{"https://b-primary", "https://b-fallback"});
        bDone.set_value();
    });
    b.join();
    a.join();
    EXPECT_EQ(seenByB, "https://b-primary");
}

TEST_F(ModelSourceTest, SpeechModelComesFromTheFallbackHubWhenOurCopyFails) {
    testhub::TestHub ourCopy(folder.path() / "nothing");  // serves no repository
    serveSpeechModel(AsrModelVersion::ultra);
    environment.set("QUENDRA_MODELS", ourCopy.baseURL());
    environment.set("QUENDRA_MODELS_FALLBACK", hub.baseURL());

    auto models = downloadSpeechModel("speech model (Parakeet Ultra)", AsrModelVersion::ultra,
                                      ModelSources::fromEnvironment());
    EXPECT_EQ(models.version, AsrModelVersion::ultra);
    EXPECT_TRUE(models.decoder && models.joint && models.preprocessor);
    const auto lines = testing::appLogMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("speech model (Parakeet Ultra): download from our model copy " +
                                                ourCopy.baseURL() + " failed ("));
    EXPECT_THAT(lines[0], ::testing::EndsWith("); trying " + hub.baseURL()));
    EXPECT_THAT(ourCopy.requests(), Not(IsEmpty()));
}

// QUENDRA_MODELS_FALLBACK naming a mirror of the public hub that holds only NVIDIA's checkpoint (a
// small one of its layout and v3's tokens), with no mirror of the product's sets and with one
// that has none: the first run makes the speech model from the checkpoint there.
TEST_F(ModelSourceTest, AFallbackServingOnlyTheMakersCheckpointMakesTheSpeechModel) {
    testhub::TestHub ourCopy(folder.path() / "nothing");
    for (const bool mirror : {false, true}) {
        SCOPED_TRACE(mirror ? "a mirror without the set" : "no mirror");
        testhub::TemporaryFolder publicFolder;
        auto sizes = velomir::testing::tinyParakeetSizes();
        sizes.blank = velomir::blankId(AsrModelVersion::v3);
        velomir::testing::writeTinyParakeetCheckpoint(publicFolder.path() / "nvidia" / "parakeet-tdt-0.6b-v3",
                                                      {.sizes = sizes});
        testhub::TestHub publicMirror(publicFolder.path());
        environment.set("QUENDRA_MODELS", mirror ? std::optional(ourCopy.baseURL()) : std::nullopt);
        environment.set("QUENDRA_MODELS_FALLBACK", publicMirror.baseURL());

        const auto models = downloadSpeechModel("speech model (Parakeet v3)", AsrModelVersion::v3,
                                                ModelSources::fromEnvironment(), {}, {.recognizerSizes = false});
        EXPECT_EQ(models.version, AsrModelVersion::v3);
        EXPECT_TRUE(models.encoder && models.decoder && models.joint && models.preprocessor);
        const auto asked = publicMirror.requests();
        EXPECT_THAT(asked, Not(IsEmpty()));
        for (const auto& request : asked) EXPECT_THAT(request.path, HasSubstr("/nvidia/parakeet-tdt-0.6b-v3/"));
        EXPECT_THAT(hub.requests(), IsEmpty());  // the process-wide base is not asked
        std::filesystem::remove_all(velomir::AsrModels::defaultCacheDirectory(AsrModelVersion::v3));
    }
}

TEST_F(ModelSourceTest, BothHubsFailingLogsBothLinesAndThrowsTheSecondError) {
    testhub::TestHub emptyHub(folder.path() / "nothing");
    const ModelSources sources{hub.baseURL(), emptyHub.baseURL()};
    EXPECT_ANY_THROW(downloadSpeechModel("speech model (Parakeet v3)", AsrModelVersion::v3, sources));
    const auto lines = testing::appLogMessages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_THAT(lines[0], HasSubstr(": download from our model copy " + hub.baseURL() + " failed ("));
    EXPECT_THAT(lines[1], ::testing::StartsWith("speech model (Parakeet v3): DOWNLOAD FAILED from both " +
                                                hub.baseURL() + " and " + emptyHub.baseURL() + ": "));
    EXPECT_THAT(emptyHub.requests(), Not(IsEmpty()));
}

// Without a mirror the speech model is not asked of our own copy: the fallback alone, once.
TEST_F(ModelSourceTest, WithoutAMirrorParakeetV3IsAskedOfTheFallbackAlone) {
    testhub::TestHub emptyHub(folder.path() / "nothing");
    const ModelSources sources{hub.baseURL(), emptyHub.baseURL(), true};
    EXPECT_ANY_THROW(downloadSpeechModel("speech model (Parakeet v3)", AsrModelVersion::v3, sources));
    EXPECT_THAT(hub.requests(), IsEmpty());
    EXPECT_THAT(emptyHub.requests(), Not(IsEmpty()));
    const auto lines = testing::appLogMessages();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_THAT(lines[0], ::testing::StartsWith("speech model (Parakeet v3): DOWNLOAD FAILED from " + emptyHub.baseURL() + ": "));
}

// Both sources are tried, and every download report of the speaker models reaches the
// observer under their name, as the speech model's do.
TEST_F(ModelSourceTest, SpeakerModelsArePreparedAgainFromTheFallbackAndReportTheirDownload) {
    std::vector<std::string> bases;
    std::vector<std::string> seen;
    auto loader = [&](velomir::DownloadProgressHandler progress) -> velomir::OfflineDiarizerModels::ModelSetLoader {
        return [&, progress](const std::vector<std::string>&, const std::filesystem::path&, coreml::MLComputeUnits)
                   -> std::map<std::string, std::shared_ptr<const coreml::MLModel>> {
            bases.push_back(ModelRegistry::baseURL());
            if (progress) progress({0.5, velomir::DownloadPhase::downloading(1, 2), 10, 20});
            throw std::runtime_error("no models at " + bases.back());
        };
    };
    auto observer = [&](const std::string& name, const velomir::DownloadProgress& progress) {
        seen.push_back(name + " " + std::to_string(progress.completedBytes) + "/" + std::to_string(progress.totalBytes));
    };
    EXPECT_THROW(downloadSpeakerModels("speaker models", {"http://copy.test/models", "http://hub.test"}, observer, loader),
                 std::runtime_error);
    ASSERT_FALSE(bases.empty());
    EXPECT_EQ(bases.front(), "http://copy.test/models");
    EXPECT_EQ(bases.back(), "http://hub.test");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "speaker models 10/20");
    const auto lines = testing::appLogMessages();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "speaker models: DOWNLOAD FAILED from both http://copy.test/models and "
                        "http://hub.test: no models at http://hub.test");
}

// A set found damaged on this computer is named as that, whatever the sources said after: removed
// and not downloaded again, or kept where no download may be tried.
TEST_F(ModelSourceTest, ADamagedSetIsNamedAsThisComputersFault) {
    const ModelSources sources{"https://copy.example/models", "https://hub.example"};
    const auto unreachable = std::make_exception_ptr(foundation::Error(
        foundation::kURLErrorDomain, foundation::URLErrorCode::cannotConnectToHost, "Could not connect to the server."));
    const auto damage = std::make_exception_ptr(std::runtime_error("The weight file w.bin is damaged: it is short."));
    const auto set = setFolder().string();
    const struct {
        bool removed;
        std::string message;
    } rows[] = {
        {true, "The speech model (Parakeet v3) in " + set + " is damaged: The weight file w.bin is damaged: it is short. "
               "It was removed to be downloaded again, and that failed from https://copy.example/models or "
               "https://hub.example (Could not connect to the server.). Set QUENDRA_MODELS to a mirror, or place the "
               "model folder at " + set + "/."},
        {false, "The speech model (Parakeet v3) in " + set + " is damaged: The weight file w.bin is damaged: it is "
                "short. Delete that folder so that it is downloaded again, or put a working copy of the model folder "
                "in its place."},
    };
    for (const auto& row : rows) {
        int attempt = 0;
        try {
            withModelSources("speech model (Parakeet v3)", setFolder(), [&](const auto&) {
                if (++attempt == 2) std::rethrow_exception(unreachable);
                throw velomir::DamagedModelError(setFolder(), damage, row.removed ? unreachable : nullptr, row.removed);
            }, sources);
            ADD_FAILURE() << "no failure";
        } catch (const ModelUnavailable& failure) {
            EXPECT_EQ(failure.what(), row.message);
            EXPECT_FALSE(isConnectionFailure(std::current_exception()));
        }
    }
}

// Servers that answer, as real ones do: a refusal with a text body, one with JSON, a listing that
// is no JSON. Each is said with its status and first line, never as a parse error, and is no
// connection failure; a closed address is one.
TEST_F(ModelSourceTest, RefusalsAreSaidAsTheServerSaidThem) {
    serveSpeechModel(AsrModelVersion::ultra);
    const auto repo = velomir::repo(AsrModelVersion::ultra);
    const std::string listing = "/api/models/" + velomir::remotePath(repo) + "/tree/" + velomir::ModelHub::repoRevision(repo);
    const std::string host = hub.baseURL().substr(std::string("http://").size());
    const struct {
        testhub::Fault fault;
        std::string reason;
    } rows[] = {
        {testhub::Fault::withBody(403, "Cannot access gated repo for url " + listing + ".\nAccess is restricted.",
                                  "text/plain; charset=utf-8"),
         "(The model hub at " + host + " refused " + velomir::remotePath(repo) + " (HTTP 403: Cannot access gated repo "
         "for url " + listing + ".))"},
        {testhub::Fault::withBody(404, R"({"error":"Repository not found"})", "application/json"),
         "(The model hub at " + host + " refused " + velomir::remotePath(repo) +
             " (HTTP 404: {\"error\":\"Repository not found\"}))"},
        {testhub::Fault::withBody(200, "Cannot list this repository", "text/plain"),
         "(The model hub at " + host + " sent no file listing for " + velomir::remotePath(repo) +
             " (HTTP 200: Cannot list this repository))"},
    };
    for (const auto& row : rows) {
        hub.script(listing, {row.fault, row.fault});
        try {
            downloadSpeechModel("speech model (Parakeet Ultra)", AsrModelVersion::ultra, {hub.baseURL(), hub.baseURL()});
            ADD_FAILURE() << row.reason;
        } catch (const ModelUnavailable& failure) {
            EXPECT_THAT(failure.what(), HasSubstr(row.reason));
            EXPECT_THAT(failure.what(), Not(HasSubstr("parse_error")));
            EXPECT_FALSE(isConnectionFailure(std::current_exception()));
        }
    }
    try {
        downloadSpeechModel("speech model (Parakeet Ultra)", AsrModelVersion::ultra,
                            {"http://127.0.0.1:1", "http://127.0.0.1:1"});
        ADD_FAILURE() << "a closed address gave a model";
    } catch (const ModelUnavailable&) {
        EXPECT_TRUE(isConnectionFailure(std::current_exception()));
    }
}

// Our copy never answers, or falls silent halfway through a file: it gives way to the fallback
// after the silence limit (shortened here) of each try, and the set comes from the fallback.
TEST_F(ModelSourceTest, ACopyThatStallsOrFallsSilentGivesWayToTheFallback) {
    constexpr double kLimit = 0.3;
    velomir::setHubSilenceLimit(kLimit);
    serveSpeechModel(AsrModelVersion::ultra);
    const auto repo = velomir::repo(AsrModelVersion::ultra);
    const std::string revision = velomir::ModelHub::repoRevision(repo);
    const std::string listing = "/api/models/" + velomir::remotePath(repo) + "/tree/" + revision;
    const std::string weights =
        "/" + velomir::remotePath(repo) + "/resolve/" + revision + "/Preprocessor.mlmodelc/weights/weight.bin";
    const struct {
        const char* name;
        std::string path;
        std::vector<testhub::Fault> faults;
        double silences;  // how many silence limits the copy costs at most
    } rows[] = {
        {"no answer to the listing", listing, {testhub::Fault::of(testhub::Fault::Kind::silent)}, 1},
        {"silent after half a file", weights, std::vector<testhub::Fault>(4, testhub::Fault::silentAfter(2048)), 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(modelsFolder());
        testhub::TestHub ourCopy(folder.path() / "hub");
        ourCopy.script(row.path, row.faults);
        const auto started = std::chrono::steady_clock::now();
        const auto models = downloadSpeechModel("speech model (Parakeet Ultra)", AsrModelVersion::ultra,
                                                {ourCopy.baseURL(), hub.baseURL()});
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        EXPECT_TRUE(models.decoder && models.joint && models.preprocessor);
        EXPECT_EQ(ourCopy.requests(row.path).size(), row.faults.size());
        EXPECT_GE(seconds, row.silences * kLimit);
        EXPECT_LT(seconds, row.silences * kLimit + 10);  // the tries' scaled pauses and two hubs' replies
    }
    velomir::setHubSilenceLimit(0);
}

TEST_F(ModelSourceTest, SourcesComeFromTheEnvironmentEvenWhenEmpty) {
    environment.set("QUENDRA_MODELS", "");
    environment.set("QUENDRA_MODELS_FALLBACK", std::nullopt);
    const ModelSources sources = ModelSources::fromEnvironment();
    EXPECT_EQ(sources.primary, "");
    EXPECT_EQ(sources.fallback, ModelRegistry::publicHubURL);
    EXPECT_TRUE(sources.mirrorGiven());
    environment.set("QUENDRA_MODELS", std::nullopt);
    EXPECT_THAT(ModelSources::fromEnvironment().primary, ::testing::EndsWith("/models"));
    EXPECT_FALSE(ModelSources::fromEnvironment().mirrorGiven());
}

TEST(DescribeErrorTest, LocalizedTextNeverShowsTwice) {
    struct Row {
        std::string full, localized, expected;
    };
    const Row rows[] = {
        {"Cannot connect", "Cannot connect", "Cannot connect"},
        {"Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\"",
         "Could not connect to the server.",
         "Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect to the server.\""},
        {"modelNotFound(\"Encoder\")", "The operation couldn't be completed.",
         "The operation couldn't be completed. [modelNotFound(\"Encoder\")]"},
    };
    for (const Row& row : rows) EXPECT_EQ(describeError(row.full, row.localized), row.expected);

    auto platform = std::make_exception_ptr(foundation::Error(
        foundation::kURLErrorDomain, foundation::URLErrorCode::cannotConnectToHost,
        "Could not connect to the server.", std::filesystem::path("/tmp/x")));
    EXPECT_EQ(describeError(platform), "Error Domain=NSURLErrorDomain Code=-1004 \"Could not connect "
                                       "to the server.\" UserInfo={NSFilePath=/tmp/x}");
    EXPECT_EQ(describeError(std::make_exception_ptr(std::runtime_error("plain"))), "plain");
}

}  // namespace
}  // namespace quendra
