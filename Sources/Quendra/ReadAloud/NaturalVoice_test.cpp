/*
 * Tests how natural voice packs are recognised, downloaded, chosen, deleted and loaded. The first
 * tests check path rules, unit strings, the engine table and environment switches with no
 * download. The download fixture then serves a generated Pocket pack from a local test hub and
 * points the packs, clips and log at a temporary folder through environment variables. The owner
 * fixture builds on it with an installed pack and a NaturalVoice driven by a manual dispatcher, so
 * queued work and timers run when a test advances the clock. Much of the behaviour is checked
 * through exact log lines, so changing a message's wording breaks tests here.
 */
#include "Sources/Quendra/ReadAloud/NaturalVoice.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"
#include "Sources/Quendra/ReadAloud/KokoroPacks.hpp"
#include "Sources/Quendra/ReadAloud/PocketPacks.hpp"
#include "Sources/Quendra/ReadAloud/ReplyClips.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Transcription/AppLogLines.hpp"
#include "Sources/Quendra/Transcription/ModelSource.hpp"
#include "Velomir/Engines/SpeechSynthesizers.hpp"
#include "Velomir/ModelHub/ModelRegistry.hpp"
#include "Velomir/ModelHub/Repo.hpp"
#include "Velomir/TTS/FrontEnd/KokoroAneError.hpp"
#include "Velomir/TTS/Kokoro/KokoroAneSynthesisTypes.hpp"
#include "Velomir/TTS/Pocket/PocketTTSError.hpp"
#include "Velomir/TTS/Pocket/PocketTtsManager.hpp"
#include "tools/mlbundle/PocketBundles.hpp"
#include "tools/testhub/TestHub.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace quendra {
namespace {

namespace fs = std::filesystem;
using coreml::MLComputeUnits;
using velomir::PocketTtsLanguage;

// The table pins both directions of the match. A folder on the way to wanted files belongs, as
// "v2.1/english" does, so that a walk of the repository can descend into it. Matching goes by
// whole path parts: "v2.1/englishish" shares the leading text but is refused. A constants file
// counts when it lies directly in constants_bin, so the same tokenizer.model one folder deeper is
// refused, and so is a safetensors file of a voice other than the one asked for.
TEST(PocketPacks, OnlyTheFourBundlesAndTheVoicesConstantsBelongToAPack) {
    struct Case {
        const char* path;
        bool belongs;
    };
    for (const auto& [path, belongs] :
         std::vector<Case>{{"v2.1/english/constants_bin/azelma.safetensors", true},
                           {"v2.1/english/constants_bin/other.safetensors", false},
                           {"v2.1/english/cond_prefill.mlmodelc/weights/weight.bin", true},
                           {"v2.1/english", true},
                           {"v2.1/english/constants_bin", true},
                           {"v2.1/english/constants_bin/deeper/tokenizer.model", false},
                           {"v2.1/english/flowlm_stepv2.mlmodelc/model.mil", false},
                           {"v2.1/englishish/tokenizer.model", false},
                           {"v2.1/french_24l/tokenizer.model", false}})
        EXPECT_EQ(PocketPacks::isPackFile(path, PocketTtsLanguage::english, "azelma"), belongs) << path;
    // A model bundle is a folder but counts as one entry, so the nine are the four bundles and
    // five files of constants_bin. The ends of the list are checked to pin the order, bundles
    // first, and the path from the packs root: "/r" gains "Models/pocket-tts" before the
    // repository path.
    const auto files = PocketPacks::requiredFiles("/r", PocketTtsLanguage::english, "azelma");
    ASSERT_EQ(files.size(), 9u);
    EXPECT_EQ(files.front(), fs::path("/r/Models/pocket-tts/v2.1/english/cond_prefill.mlmodelc"));
    EXPECT_EQ(files.back(), fs::path("/r/Models/pocket-tts/v2.1/english/constants_bin/tokenizer.model"));
}

// Parsing ignores case and spaces around a name, and needs exactly four known names. They are read
// by position: in "GPU, gpu,ane , cpu" the first sets the conditioner to GPU, the third the flow
// decoder to the neural engine and the fourth the Mimi decoder to CPU. The Mimi encoder has no
// place in the text and stays unset. Three names, five names, an unknown name or empty text give
// no value, not a partly filled one.
TEST(PocketPacks, UnitsParseFromFourNamesOnlyAndTheDefaultReadsGpuGpuGpuCpu) {
    const auto parsed = PocketPacks::parseUnits("GPU, gpu,ane , cpu");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->conditioner, MLComputeUnits::cpuAndGPU);
    EXPECT_EQ(parsed->flowDecoder, MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_EQ(parsed->mimiDecoder, MLComputeUnits::cpuOnly);
    EXPECT_FALSE(parsed->mimiEncoder);
    for (const char* bad : {"gpu,gpu,gpu", "gpu,gpu,gpu,cpu,cpu", "gpu,gpu,fast,cpu", ""})
        EXPECT_FALSE(PocketPacks::parseUnits(bad)) << bad;
    // The preferred GPU set and a default-constructed set are different values: the first writes
    // "gpu" for three stages, the second "all", and both keep the last stage on the CPU.
    EXPECT_EQ(PocketPacks::unitsText(velomir::PocketTtsComputeUnits::gpuPreferred), "gpu,gpu,gpu,cpu");
    EXPECT_EQ(PocketPacks::unitsText({}), "all,all,all,cpu");
}

// Each path starts inside the pack, so a plain prefix check would accept it. In the first, the
// four ".." parts climb from the bundle past english, v2.1 and the root itself, ending at
// "outside" one level above the root. A trailing slash counts as an empty last part, so
// "v2.1/english/" is refused although "v2.1/english" belongs.
TEST(PocketPacks, ListedPathsWithEmptyOrDotPartsNeverBelong) {
    for (const char* path : {"v2.1/english/cond_prefill.mlmodelc/../../../../outside",
                             "v2.1/english/cond_prefill.mlmodelc/./weights/weight.bin",
                             "v2.1/english//cond_prefill.mlmodelc", "v2.1/english/constants_bin/..",
                             "v2.1/english/", "v2.1/english/constants_bin//tokenizer.model"})
        EXPECT_FALSE(PocketPacks::isPackFile(path, PocketTtsLanguage::english, "azelma")) << path;
}

// Every pack is spoken by an engine the synthesizer factory names and kept by that engine's store;
// an engine Read Aloud keeps no packs of has none installed.
TEST(NaturalVoicePacks, EachPacksEngineIsOneTheFactoryMakesAndHasAStore) {
    const auto names = velomir::speechSynthesizerNames();
    for (const auto& [language, packs] : NaturalVoice::packs())
        for (const auto& pack : packs) {
            EXPECT_NE(std::find(names.begin(), names.end(), pack.engine), names.end()) << pack.engine;
            EXPECT_NO_THROW(voicePackStore(pack.engine)) << pack.engine;
        }
    EXPECT_EQ(NaturalVoice::english().engine, "pocket");
    // Asking for the store of an engine without packs throws, while isInstalled with the same
    // engine must answer false, so a caller can ask about any engine name without catching.
    EXPECT_THROW(voicePackStore("luxtts"), std::out_of_range);
    EXPECT_FALSE(NaturalVoice::isInstalled({"en", "luxtts", "voice", 0}));
}

// The two switches treat odd values differently. Being allowed is the default and just "0" takes
// it away; being kept ready is off unless the value is "1". An empty string or "no" therefore
// leaves the voice allowed but not kept ready, the same as an unset variable.
TEST(NaturalVoiceSwitches, OnlyAZeroTurnsTheVoiceOffAndKeepReadyFollowsItsVariableElseTheSetting) {
    testing::TemporaryHome home;
    testhub::ScopedEnvironment environment;
    struct Case {
        std::optional<std::string> value;
        bool allowed, keptReady;
    };
    for (const auto& [value, allowed, keptReady] : std::vector<Case>{{std::nullopt, true, false},
                                                                     {"0", false, false},
                                                                     {"1", true, true},
                                                                     {"", true, false},
                                                                     {"no", true, false}}) {
        // Both variables get the same value, so each row shows the two readings of one text side
        // by side.
        environment.set("QUENDRA_POCKET_VOICE", value);
        environment.set("QUENDRA_KEEP_VOICE_READY", value);
        EXPECT_EQ(NaturalVoice::isAllowed(), allowed) << value.value_or("(unset)");
        EXPECT_EQ(NaturalVoice::keepReadyOverride(), keptReady) << value.value_or("(unset)");
    }
}

// The generated pack on a test hub, a private packs root, clip folder and application log.
class NaturalVoiceDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // The bundles go under the repository's remote path inside the hub folder, so the hub's
        // folder layout matches the paths that downloads ask for.
        mlbundle::writePocketBundles(hubRepository());
        hub = std::make_unique<testhub::TestHub>(folder.path() / "hub");
        environment.set("QUENDRA_POCKET_DIR", (folder.path() / "packs").string());
        environment.set("QUENDRA_CLIP_DIR", (folder.path() / "clips").string());
        // Keeping ready is turned off here, so a value inherited from the shell can't change the
        // idle tests. A test that wants it sets the variable again.
        environment.set("QUENDRA_KEEP_VOICE_READY", "0");
        environment.set("HOME", (folder.path() / "home").string());
        environment.set("XDG_STATE_HOME", (folder.path() / "state").string());
    }
    fs::path hubRepository() const { return folder.path() / "hub" / velomir::remotePath(velomir::Repo::pocketTts); }
    // Both addresses are the same test hub, so a download with these sources has no outside server
    // to turn to. The fallback test builds its sources from the environment instead.
    ModelSources sources() const { return {hub->baseURL(), hub->baseURL()}; }
    // Worked out at each call, because the packs root is not set until SetUp has run.
    fs::path packFolder() const { return NaturalVoice::folder(NaturalVoice::english(), NaturalVoice::packsFolder()); }
    // The next `times` listings of the constants folder leave out tokenizer.model.
    void listWithoutTheTokenizer(int times) {
        const std::string folderPath = "v2.1/english/constants_bin";
        // The listing is built from the files really on the hub, with their true sizes, so the
        // tokenizer's absence is the one difference a download can notice.
        nlohmann::json entries = nlohmann::json::array();
        for (const auto& entry : fs::directory_iterator(hubRepository() / folderPath))
            if (entry.is_regular_file() && entry.path().filename() != "tokenizer.model")
                entries.push_back({{"type", "file"},
                                   {"path", folderPath + "/" + entry.path().filename().string()},
                                   {"size", fs::file_size(entry.path())}});
        // One scripted answer is queued for each listing to spoil. With 1, the first attempt
        // misses the tokenizer and the second gets the hub's own listing; with 2, both attempts
        // miss it.
        hub->script("/api/models/" + velomir::remotePath(velomir::Repo::pocketTts) + "/tree/main/" + folderPath,
                    std::vector<testhub::Fault>(std::size_t(times), testhub::Fault::listingBody(entries.dump())));
    }
    // Compares whole lines, so messages that hold a duration or an error text are matched with
    // gmock patterns instead.
    static bool logged(const std::string& line) {
        const auto messages = testing::appLogMessages();
        return std::find(messages.begin(), messages.end(), line) != messages.end();
    }
    // Members are destroyed in reverse order, so the hub goes before the folder it serves from.
    // Keep the folder declared first.
    testhub::TemporaryFolder folder;
    testhub::ScopedEnvironment environment;
    std::unique_ptr<testhub::TestHub> hub;
    const NaturalVoice::Pack& pack = NaturalVoice::english();
};

TEST_F(NaturalVoiceDownload, ACheckedDownloadCountsItsNineFilesAndMarksThePackOnce) {
    EXPECT_FALSE(NaturalVoice::isInstalled(pack));
    std::vector<double> progress;
    NaturalVoice::download(pack, [&](double fraction) { progress.push_back(fraction); }, sources());
    EXPECT_TRUE(NaturalVoice::isInstalled(pack));
    EXPECT_EQ(progress.back(), 1.0);
    // The marker's name carries the voice, and it is half of what isInstalled asks for; the other
    // half is the presence of the files.
    EXPECT_TRUE(fs::exists(packFolder() / ".quendra-azelma-complete"));
    EXPECT_FALSE(fs::exists(packFolder() / "flowlm_stepv2.mlmodelc"));
    EXPECT_FALSE(fs::exists(packFolder() / "constants_bin" / "other.safetensors"));
    const auto messages = testing::appLogMessages();
    EXPECT_THAT(messages, ::testing::Contains("natural voice: downloading en (v2.1/english)"));
    // The size in the message has to equal what locatePack returns for the finished pack. The
    // duration varies from run to run, so it is matched by shape alone.
    EXPECT_THAT(messages, ::testing::Contains(::testing::MatchesRegex(
                              "natural voice: en downloaded and checked \\(9 files\\), " +
                              std::to_string(NaturalVoice::locatePack(pack)) + " bytes in [0-9]+\\.[0-9]s")));

    // An installed pack only reports that it is there.
    const auto requests = hub->requests().size();
    progress.clear();
    NaturalVoice::download(pack, [&](double fraction) { progress.push_back(fraction); }, sources());
    // An unchanged request count shows that a second download doesn't ask the hub anything, not
    // even for a listing. The progress callback is still called once with 1.0, so a progress
    // display reaches its end.
    EXPECT_EQ(hub->requests().size(), requests);
    EXPECT_EQ(progress, std::vector<double>{1.0});

    // An empty required file counts as missing.
    foundation::writeFileAtomically(packFolder() / "constants_bin" / "bos_emb.bin", std::string_view());
    EXPECT_EQ(PocketPacks::missingFiles(NaturalVoice::packsFolder(), PocketTtsLanguage::english, "azelma"),
              std::vector<fs::path>{packFolder() / "constants_bin" / "bos_emb.bin"});

    // Every file there but no marker, or the marker but a file gone: not installed.
    fs::remove(packFolder() / ".quendra-azelma-complete");
    EXPECT_FALSE(NaturalVoice::isInstalled(pack));
    foundation::writeFileAtomically(packFolder() / ".quendra-azelma-complete", std::string_view());
    fs::remove(packFolder() / "constants_bin" / "tokenizer.model");
    EXPECT_FALSE(NaturalVoice::isInstalled(pack));
}

TEST_F(NaturalVoiceDownload, AFileMissingAfterTheFirstAttemptIsFetchedAfreshOnceAndTwiceIsAnError) {
    listWithoutTheTokenizer(1);
    NaturalVoice::download(pack, {}, sources());
    EXPECT_TRUE(NaturalVoice::isInstalled(pack));
    EXPECT_TRUE(logged("natural voice: en incomplete after download (tokenizer.model); deleting it and "
                       "downloading once more"));
    EXPECT_TRUE(logged("natural voice: downloading en (v2.1/english), again"));

    // The pack has to go first: an installed pack returns from download at once and would never
    // reach the two spoiled listings.
    NaturalVoice::deletePack(pack);
    listWithoutTheTokenizer(2);
    // A try block is used, not EXPECT_THROW, because the error's file list and text are checked
    // too. The file is named relative to its folder, without the pack's path.
    try {
        NaturalVoice::download(pack, {}, sources());
        ADD_FAILURE() << "a pack missing a file twice was accepted";
    } catch (const PocketPacks::IncompleteDownload& error) {
        EXPECT_EQ(error.files(), std::vector<std::string>{"tokenizer.model"});
        EXPECT_STREQ(error.what(), "missing or empty after download: tokenizer.model");
    }
    EXPECT_FALSE(NaturalVoice::isInstalled(pack));
    // A failed download must leave no marker, or a later check could take the remains for a
    // finished pack.
    EXPECT_FALSE(fs::exists(packFolder() / ".quendra-azelma-complete"));
}

TEST_F(NaturalVoiceDownload, OurModelCopyAtAClosedPortFallsBackToTheHub) {
    const std::string closed = "http://127.0.0.1:1";
    environment.set("QUENDRA_MODELS", closed);
    environment.set("QUENDRA_MODELS_FALLBACK", hub->baseURL());
    const std::string processBase = velomir::ModelRegistry::baseURL();
    // The sources come from the two variables set above: the model copy is tried first, then the
    // fallback.
    NaturalVoice::download(pack, {}, ModelSources::fromEnvironment());
    EXPECT_TRUE(NaturalVoice::isInstalled(pack));
    // The text in the parentheses is the network error, which depends on the system, so just the
    // start and the end of the line are fixed.
    EXPECT_THAT(testing::appLogMessages(),
                ::testing::Contains(::testing::AllOf(
                    ::testing::StartsWith("Natural voice: en: download from our model copy " + closed + " failed ("),
                    ::testing::EndsWith("); trying " + hub->baseURL()))));
    EXPECT_EQ(velomir::ModelRegistry::baseURL(), processBase);  // the process-wide base never moved
}

// Walks through the choice of the English reading pack. With a mirror set, Pocket is chosen even
// before it is installed. Without one, Kokoro is chosen, also before it is installed, until a
// Pocket pack is on disk. A language with no pack to read it gives no value.
TEST_F(NaturalVoiceDownload, EnglishReadsWithKokoroWithoutAMirrorUntilAPocketPackIsInstalled) {
    MemoryStore store;
    SideFiles sideFiles{folder.path() / "side"};
    Settings settings{store, sideFiles, [] { return false; }};
    const auto kokoro = KokoroPacks::english();
    // A mirror of the product's sets holds the Pocket pack: it reads, downloaded on first use.
    environment.set("QUENDRA_MODELS", hub->baseURL());
    EXPECT_EQ(NaturalVoice::readingPack("en", settings), pack);
    // Unsetting the variable takes the mirror away while neither pack is installed, so the answer
    // changes through the environment alone.
    environment.set("QUENDRA_MODELS", std::nullopt);
    EXPECT_EQ(NaturalVoice::readingPack("en", settings), kokoro);
    EXPECT_EQ(NaturalVoice::readingPack("de", settings), std::nullopt);
    EXPECT_FALSE(NaturalVoice::isInstalled(kokoro));
    EXPECT_THROW(NaturalVoice::addVoiceFile(kokoro, folder.path() / "af_bella.bin"), velomir::KokoroAneError);

    // A whole set: every stage's program, the vocabulary and the voice's file.
    const fs::path set = NaturalVoice::folder(kokoro, NaturalVoice::packsFolder());
    // Placeholder contents are enough, since isInstalled looks for the files and doesn't load the
    // models. The loop covers each stage, so a stage added to the enum is covered without a change
    // here, but the byte sum below would then differ.
    for (const auto stage : velomir::allCases<velomir::KokoroAneStage>())
        foundation::writeFileAtomically(set / std::string(velomir::modelFileName(stage)) / "model.mil",
                                        std::string_view("program"));
    foundation::writeFileAtomically(set / "vocab.json", std::string_view("{}"));
    // With the programs and vocabulary in place, the default voice's file is the one thing still
    // missing.
    EXPECT_FALSE(NaturalVoice::isInstalled(kokoro));
    foundation::writeFileAtomically(set / "af_heart.bin", std::string_view("voice"));
    EXPECT_TRUE(NaturalVoice::isInstalled(kokoro));
    // A given voice reads once its file is in the set.
    settings.naturalVoiceName = "af_bella";
    // The setting names a voice whose file isn't there yet, so reading falls back to the default
    // voice instead of failing.
    EXPECT_EQ(NaturalVoice::readingPack("en", settings), kokoro);
    foundation::writeFileAtomically(set / "af_bella.bin", std::string_view("voice"));
    EXPECT_EQ(NaturalVoice::readingPack("en", settings), KokoroPacks::english("af_bella"));
    // Seven stages of "program" at 7 bytes make 49, the vocabulary "{}" adds 2 and the two voice
    // files 5 each: 61 in total. The added af_bella file counts although the pack asked about is
    // the default voice's.
    EXPECT_EQ(NaturalVoice::locatePack(kokoro), 7 * 7 + 2 + 5 + 5);  // the whole set folder

    NaturalVoice::download(pack, {}, sources());
    // An installed Pocket pack wins over an installed Kokoro set, even while the setting still
    // names a Kokoro voice.
    EXPECT_EQ(NaturalVoice::readingPack("en", settings), pack);
    // Kokoro voices share one set folder, so deleting the default voice's pack removes the added
    // voice as well. The Pocket pack lies elsewhere and stays.
    NaturalVoice::deletePack(kokoro);
    EXPECT_FALSE(fs::exists(set));
    EXPECT_TRUE(NaturalVoice::isInstalled(pack));
}

TEST_F(NaturalVoiceDownload, DeletingRemovesOnlyThePackFolderAndNeverFollowsALinkOut) {
    fs::create_directories(packFolder() / "constants_bin");
    const fs::path outside = folder.path() / "outside";
    foundation::writeFileAtomically(outside / "keep.txt", std::string_view("keep"));
    // The link lies inside the pack and points to a file outside it. Deleting must remove the link
    // and leave its target.
    fs::create_symlink(outside / "keep.txt", packFolder() / "constants_bin" / "link.txt");
    NaturalVoice::deletePack(pack);
    EXPECT_FALSE(fs::exists(packFolder()));
    EXPECT_TRUE(fs::exists(packFolder().parent_path()));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    NaturalVoice::deletePack(pack);  // a missing folder is no error

    // A Models link that leads out of the packs root: refused, and the folder it leads to stays.
    const fs::path root = NaturalVoice::packsFolder();
    // The real Models folder has to go before a link of the same name can take its place.
    fs::remove_all(root / "Models");
    fs::create_directories(outside / "Models" / "pocket-tts" / "v2.1" / "english");
    fs::create_directory_symlink(outside / "Models", root / "Models");
    try {
        NaturalVoice::deletePack(pack);
        ADD_FAILURE() << "a pack folder outside the root was deleted";
    } catch (const velomir::PocketTTSError& error) {
        // The message names the resolved path, which shows that links are followed before the
        // folder is compared with the root. The expected path goes through canonical too, since
        // the temporary folder may itself be reached through a link.
        EXPECT_THAT(error.what(), ::testing::HasSubstr("refusing to delete " + (fs::canonical(outside) / "Models" /
                                                                                "pocket-tts/v2.1/english").string()));
    }
    EXPECT_TRUE(fs::exists(outside / "Models" / "pocket-tts" / "v2.1" / "english"));
}

// The owner of the engines under a manual clock and main loop, with the pack installed.
class NaturalVoiceOwner : public NaturalVoiceDownload {
protected:
    void SetUp() override {
        // The base set-up comes first: the download needs its hub and its private packs root.
        NaturalVoiceDownload::SetUp();
        NaturalVoice::download(pack, {}, sources());
    }
    // The dispatcher is declared before the owner that is given it, so it is built earlier and
    // destroyed later. Both are built before SetUp runs, so the owner can't rely on the test's
    // environment variables in its constructor.
    foundation::ManualDispatcher dispatcher;
    NaturalVoice voice{dispatcher};
};

TEST_F(NaturalVoiceOwner, ConcurrentCallersShareOneLoadAndAFailedLoadLeavesNothingBehind) {
    NaturalVoice::deletePack(pack);
    EXPECT_THROW(voice.manager(pack), velomir::PocketTTSError);
    EXPECT_TRUE(voice.loadedKeys().empty());
    // The same owner loads the pack after its earlier failure, so a failed load must not be
    // remembered as the answer for that language.
    NaturalVoice::download(pack, {}, sources());

    std::shared_ptr<velomir::SpeechSynthesizer> first, second;
    // Each thread writes its own pointer, and the second is read after the join, so the test
    // itself has no race. Equal pointers mean that both callers got the same engine, whichever of
    // them came first.
    std::thread other([&] { second = voice.manager(pack); });
    first = voice.manager(pack);
    other.join();
    EXPECT_EQ(first, second);
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});
    const auto messages = testing::appLogMessages();
    // Counting the "loaded in" lines catches a second load whose engine was thrown away, which
    // equal pointers alone would not show.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& line) { return line.starts_with("natural voice: en loaded in "); }),
              1);
    voice.unload("en", "test");
    // The test's two pointers still hold the engine here, so the empty list tells what the owner
    // keeps, not whether the engine has been destroyed.
    EXPECT_TRUE(voice.loadedKeys().empty());
    EXPECT_TRUE(logged("natural voice: en unloaded (test)"));
}

TEST_F(NaturalVoiceOwner, AnIdleMinuteAfterAReadUnloadsUnlessAReadStartsOrTheVoiceIsKeptReady) {
    voice.manager(pack);
    EXPECT_EQ(voice.warmReport("en"), "voice was already loaded (no prewarm needed)");
    // The second argument tells whether the voice is to be kept ready; false starts the 60 second
    // idle timer. It must not fire at 59 seconds and must have fired at 60.
    voice.finishedReading(pack, false);
    dispatcher.advance(59);
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});
    dispatcher.advance(1);
    EXPECT_TRUE(voice.loadedKeys().empty());
    EXPECT_TRUE(logged("natural voice: en unloaded (idle 60s)"));
    EXPECT_EQ(voice.warmReport("en"), "voice cold (no prewarm), loading it now");

    voice.manager(pack);
    voice.finishedReading(pack, false);
    dispatcher.advance(30);
    // warmReport marks the start of a read and so calls off the pending unload. The clock then
    // reaches 150 seconds after the first read's end, well past the minute, and the voice is still
    // loaded.
    voice.warmReport("en");  // a read within the minute
    dispatcher.advance(120);
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});
    // Ending the read with keep-ready true leaves no timer behind, so two more minutes change
    // nothing.
    voice.finishedReading(pack, true);
    dispatcher.advance(120);
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});
}

TEST_F(NaturalVoiceOwner, AReadsEndMakesTheMissingReadyMadeClipsWithTheLoadedVoice) {
    voice.finishedReading(pack, false);  // no engine yet: nothing is made, nothing loaded
    dispatcher.advance(1);
    // The clip folder is private to the test, so the three ready-made clips start out missing.
    // Making them needs an engine that is already loaded; the end of a read doesn't load one for
    // them.
    EXPECT_EQ(PocketRead::missingClips(pack).size(), 3u);
    EXPECT_TRUE(voice.loadedKeys().empty());

    voice.manager(pack);
    voice.warmReport("en");
    voice.finishedReading(pack, false);
    // The clips are made in work queued on the dispatcher, not inside finishedReading, so the
    // clock has to move before they exist.
    dispatcher.advance(1);
    EXPECT_TRUE(PocketRead::missingClips(pack).empty());
    EXPECT_EQ(PocketRead::openingCue(pack), "clip");
    EXPECT_THAT(testing::appLogMessages(),
                ::testing::Contains(::testing::MatchesRegex(
                    "natural voice: \"New tab\" clip made for en \\([0-9]+\\.[0-9][0-9]s\\)")));
}

TEST_F(NaturalVoiceOwner, APrewarmLoadsAheadAndTheReadFindsTheVoiceWarm) {
    voice.prewarm(pack, "read phrase heard");
    EXPECT_TRUE(logged("natural voice: en loading ahead of a read (read phrase heard)"));
    // prewarm loads before it returns: the voice is there though the dispatcher hasn't advanced.
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});
    dispatcher.advance(2);
    // The manual clock stands still during the load, so the prewarm's start and its end fall at
    // the same moment. Advancing by 2 then gives 2.0 seconds for both figures.
    EXPECT_EQ(voice.warmReport("en"),
              "voice was warm (prewarmed 2.0 s earlier on read phrase heard, ready 2.0 s before the read)");
    // The record went with the read; the idle unload waits for the read's end.
    EXPECT_EQ(voice.warmReport("en"), "voice was already loaded (no prewarm needed)");
    dispatcher.advance(120);
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});

    // A prewarm with no read after it starts the idle unload by itself.
    voice.finishedReading(pack, true);
    // The voice has to be unloaded first, so that the next prewarm really loads and leaves an idle
    // timer of its own.
    voice.unload("en", "test");
    voice.prewarm(pack, "menu opened");
    dispatcher.advance(61);
    EXPECT_TRUE(voice.loadedKeys().empty());
}

// The prewarm asked by a dictation waits for the owner's queue, and needs the natural voice
// allowed and its pack installed.
TEST_F(NaturalVoiceOwner, APrewarmIfInstalledLoadsOnTheOwnersQueueOnlyWhenAllowedAndInstalled) {
    environment.set("QUENDRA_POCKET_VOICE", "0");
    voice.prewarmIfInstalled(pack, "not allowed");
    dispatcher.advance(1);
    EXPECT_TRUE(voice.loadedKeys().empty());

    environment.set("QUENDRA_POCKET_VOICE", "1");
    voice.prewarmIfInstalled(pack, "\"power read\" heard by the listener");
    EXPECT_TRUE(voice.loadedKeys().empty());  // nothing before the queue runs
    dispatcher.advance(1);
    EXPECT_TRUE(logged("natural voice: en loading ahead of a read (\"power read\" heard by the listener)"));
    EXPECT_EQ(voice.loadedKeys(), std::vector<std::string>{"en"});

    voice.unload("en", "test");
    NaturalVoice::deletePack(pack);
    voice.prewarmIfInstalled(pack, "not installed");
    dispatcher.advance(1);
    // Looks for the missing start message, because a plain prewarm of an absent pack would log an
    // attempt and its failure. Here the pack is checked first and nothing is tried.
    EXPECT_FALSE(logged("natural voice: en loading ahead of a read (not installed)"));
}

TEST_F(NaturalVoiceOwner, KeepingTheVoiceReadyLoadsItOnTheOwnersQueueOnlyWhenAllowedAndWanted) {
    struct Case {
        const char* allowed;
        const char* keepReady;
        bool loads;
    };
    for (const auto& [allowed, keepReady, loads] :
         std::vector<Case>{{"0", "1", false}, {"1", "0", false}, {"1", "1", true}}) {
        environment.set("QUENDRA_POCKET_VOICE", allowed);
        environment.set("QUENDRA_KEEP_VOICE_READY", keepReady);
        voice.keepReadyIfWanted(pack);
        EXPECT_TRUE(voice.loadedKeys().empty());  // nothing before the queue runs
        dispatcher.advance(1);
        EXPECT_EQ(voice.loadedKeys().size(), loads ? 1u : 0u) << allowed << keepReady;
    }
    // Keeping the voice ready also makes the missing clips, within the same advance of the clock
    // as the load.
    EXPECT_TRUE(PocketRead::missingClips(pack).empty());
}

// prewarm and loadForReply catch the load error and log it, unlike manager, which throws it to its
// caller. A voice that can't load ahead of time therefore doesn't disturb the work that asked for
// it.
TEST_F(NaturalVoiceOwner, AFailedPrewarmOrReplyLoadIsOnlyLogged) {
    NaturalVoice::deletePack(pack);
    voice.prewarm(pack, "hotkey");
    EXPECT_TRUE(logged("natural voice: en failed to load ahead of a read (Model natural voice en not downloaded "
                       "not found)"));
    // A failed prewarm leaves no record, so the next read is reported as cold and not as
    // prewarmed.
    EXPECT_EQ(voice.warmReport("en"), "voice cold (no prewarm), loading it now");
    voice.loadForReply(pack);
    EXPECT_TRUE(logged("natural voice: en failed to load for a reply (Model natural voice en not downloaded not "
                       "found)"));
    EXPECT_TRUE(voice.loadedKeys().empty());
}

}  // namespace
}  // namespace quendra
