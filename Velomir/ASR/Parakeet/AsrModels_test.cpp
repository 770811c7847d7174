/*
 * Checks the per-version tables, the folder and compute-unit choices, and the reading and presence
 * checks of model files. The first two tests need no model files on disk. The others share a
 * fixture that writes small files under a temporary folder and deletes it afterwards. The
 * vocabulary tests compare exact pieces and error messages, then feed mutated text to the same
 * loader to show that it fails only with its own error type.
 */
#include "Velomir/ASR/Parakeet/AsrModels.hpp"
#include "Velomir/ASR/AsrModelsError.hpp"

#include "Velomir/ModelHub/Repo.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "tools/fuzz/Fuzz.hpp"
#include "tools/testhub/TestSupport.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace velomir {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;
using Precision = ParakeetEncoderPrecision;
using Names = ModelNames::NameSet;

TEST(AsrModelsTest, EveryVersionsRepositoryFilesAndBlank) {
    const std::string pre = "Preprocessor.mlmodelc", enc = "Encoder.mlmodelc",
                      dec = "Decoder.mlmodelc", joint = "JointDecision.mlmodelc",
                      joint3 = "JointDecisionv3.mlmodelc", vocab = "parakeet_vocab.json";
    // One row is one version at one precision. v3 has three rows because its encoder file and
    // variant change with the precision, while its other files stay the same.
    struct Case {
        AsrModelVersion version;
        Precision precision;
        std::string repository, folder;
        int blank, layers, hidden;
        AsrModels::FileNames files;
        Names required;
        std::optional<std::string> variant;
    } cases[] = {
        {AsrModelVersion::v2, Precision::int4, "parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2",
         1024, 2, 1024, {enc, dec, joint, vocab}, {pre, enc, dec, joint}, std::nullopt},
        {AsrModelVersion::v3, Precision::int8, "parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3",
         8192, 2, 1024, {enc, dec, joint3, vocab}, {pre, enc, dec, joint3}, "int8"},
        {AsrModelVersion::v3, Precision::int8V2, "parakeet-tdt-0.6b-v3-coreml",
         "parakeet-tdt-0.6b-v3", 8192, 2, 1024, {"Encoder_v2.mlmodelc", dec, joint3, vocab},
         {pre, "Encoder_v2.mlmodelc", dec, joint3}, "int8-v2"},
        {AsrModelVersion::v3, Precision::int4, "parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3",
         8192, 2, 1024, {"EncoderInt4.mlmodelc", dec, joint3, vocab},
         {pre, "EncoderInt4.mlmodelc", dec, joint3}, "int4"},
        {AsrModelVersion::redux, Precision::int4, "parakeet-redux-coreml", "parakeet-redux", 8192, 2,
         1024, {enc, dec, joint3, vocab}, {pre, enc, dec, joint3}, std::nullopt},
        {AsrModelVersion::ultra, Precision::int8, "parakeet-ultra-coreml", "parakeet-ultra", 8192, 2,
         1024, {enc, dec, joint3, vocab}, {pre, enc, dec, joint3}, std::nullopt},
        {AsrModelVersion::tavishe2, Precision::int8, "tavishe-2-coreml", "tavishe-2", 8192, 2, 1024,
         {enc, dec, joint3, vocab}, {pre, enc, dec, joint3}, std::nullopt},
        {AsrModelVersion::tdtCtc110m, Precision::int8, "parakeet-tdt-ctc-110m-coreml",
         "parakeet-tdt-ctc-110m", 1024, 1, 512, {enc, dec, joint, vocab}, {pre, dec, joint},
         std::nullopt},
        {AsrModelVersion::tdtJa, Precision::int8, "parakeet-0.6b-ja-coreml", "parakeet-ja", 3072, 2,
         1024, {enc, "Decoderv2.mlmodelc", "Jointerv2.mlmodelc", "vocab.json"},
         {pre, enc, "Decoderv2.mlmodelc", "Jointerv2.mlmodelc"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, since the checks below share their lines among all
        // rows.
        SCOPED_TRACE(c.folder + " " + std::string(rawValue(c.precision)));
        EXPECT_EQ(name(repo(c.version)), c.repository);
        EXPECT_EQ(remotePath(repo(c.version)), "Tessolin/" + c.repository);
        EXPECT_EQ(folderName(repo(c.version)), c.folder);
        EXPECT_EQ(revision(repo(c.version)), "main");
        EXPECT_EQ(AsrModels::defaultCacheDirectory(c.version).filename(), c.folder);
        EXPECT_EQ(blankId(c.version), c.blank);
        EXPECT_EQ(decoderLayers(c.version), c.layers);
        EXPECT_EQ(encoderHiddenSize(c.version), c.hidden);
        // Ties the family test to the file table: the v3 family is exactly the versions whose
        // joint file is JointDecisionv3.mlmodelc.
        EXPECT_EQ(isV3Family(c.version), c.files.joint == joint3);
        EXPECT_EQ(AsrModels::fileNames(c.version, c.precision), c.files);
        EXPECT_EQ(AsrModels::requiredModels(c.version, c.precision), c.required);
        EXPECT_EQ(AsrModels::variant(c.version, c.precision), c.variant);
        // Turning a version into its name and back must give the same version.
        EXPECT_EQ(asrModelVersionNamed(name(c.version)), c.version);
    }
    // Names are matched exactly: case and a trailing space matter, and an empty name is no
    // version.
    for (const char* unknown : {"", "V3", "v3 ", "v9"}) EXPECT_EQ(asrModelVersionNamed(unknown), std::nullopt) << unknown;
    EXPECT_EQ(AsrModels::requiredModelNames(), (Names{pre, enc, dec, joint}));
}

TEST(AsrModelsTest, FoldersAndConfigurations) {
    const fs::path models = "/data/Velomir/Models";
    // The last folder is replaced by the version's own, so one version's folder leads to its
    // sibling's.
    EXPECT_EQ(AsrModels::repositoryFolder(models / "parakeet-tdt-0.6b-v3", AsrModelVersion::ultra),
              models / "parakeet-ultra");
    // With the trailing slash, the path's last component is empty and its parent_path is still
    // parakeet-ultra. Swapping the last name without allowing for that would give
    // parakeet-ultra/parakeet-ultra.
    EXPECT_EQ(AsrModels::repositoryFolder(models / "parakeet-ultra/", AsrModelVersion::ultra),
              models / "parakeet-ultra");

    const char* saved = std::getenv("CI");
    // Copied into a string because the pointer from getenv may no longer be valid after setenv or
    // unsetenv.
    const std::optional<std::string> savedValue = saved ? std::optional<std::string>(saved) : std::nullopt;
    // An empty value still counts as set, so the choice rests on the variable's presence and not
    // its text.
    setenv("CI", "", 1);
    EXPECT_EQ(AsrModels::defaultConfiguration(false).computeUnits, coreml::MLComputeUnits::cpuOnly);
    unsetenv("CI");
    auto configuration = AsrModels::defaultConfiguration(false);
    EXPECT_EQ(configuration.computeUnits, coreml::MLComputeUnits::cpuAndNeuralEngine);
    EXPECT_FALSE(configuration.allowLowPrecisionAccumulationOnGPU);
    // If CI was not set at the start, the unsetenv above has already put things back. The EXPECT
    // checks before this don't end the test when they fail, so the restore is still reached.
    if (savedValue) setenv("CI", savedValue->c_str(), 1);
    EXPECT_TRUE(AsrModels::fallbackConfiguration().allowLowPrecisionAccumulationOnGPU);

    // In turn: letter case is ignored, a path with no marker falls back to v3, and of two markers
    // the 110M one wins although parakeet-ja comes earlier in the path.
    for (auto [path, version] : std::initializer_list<std::pair<const char*, AsrModelVersion>>{
             {"/m/Parakeet-Ultra", AsrModelVersion::ultra},
             {"/m/elsewhere", AsrModelVersion::v3},
             {"/m/parakeet-ja/parakeet-tdt-ctc-110m", AsrModelVersion::tdtCtc110m},
             {"/m/parakeet-tdt-0.6b-v2", AsrModelVersion::v2}})
        EXPECT_EQ(AsrModels::inferVersion(path), version) << path;
}

// The process id keeps test processes running side by side out of each other's folder. TearDown
// also works for a test that wrote nothing, because remove_all accepts a missing path.
struct AsrModelFilesTest : ::testing::Test {
    fs::path models = fs::temp_directory_path() / ("asr-models-test-" + std::to_string(getpid()));
    void TearDown() override { fs::remove_all(models); }
    fs::path write(const std::string& relative, const std::string& text) {
        foundation::writeFileAtomically(models / relative, text);
        return models / relative;
    }
    // Returns the message so that a table can compare it, or "loaded" when nothing was thrown.
    // Another exception type isn't caught and fails the test.
    std::string failureOf(const fs::path& file) {
        try {
            AsrModels::loadVocabulary(file);
        } catch (const AsrModelsError& error) {
            return error.what();
        }
        return "loaded";
    }
};

TEST_F(AsrModelFilesTest, VocabularyShapes) {
    auto array = AsrModels::loadVocabulary(write("a.json", R"(["<unk>", "\u2581a", "b"])"));
    EXPECT_EQ(array, (TokenVocabulary{{0, "<unk>"}, {1, "\u2581a"}, {2, "b"}}));
    // Keys are read as signed integers: "+1" gives 1 and "-2" gives -2. A word, a leading space
    // and a number too large for an id are skipped, and the rest of the file still loads.
    auto object = AsrModels::loadVocabulary(write("o.json", R"({"0": "x", "+1": "y", "-2": "z", "x": "w",
                                                                  " 3": "v", "99999999999999999999": "u"})"));
    EXPECT_EQ(object, (TokenVocabulary{{0, "x"}, {1, "y"}, {-2, "z"}}));

    const std::string unexpected = "Failed to load ASR models: Vocabulary file has unexpected format";
    const std::string parsing = "Failed to load ASR models: Vocabulary parsing failed";
    const std::string empty = "Failed to load ASR models: Vocabulary file holds no pieces";
    // Three groups: valid JSON of the wrong shape or with a piece that isn't a string, text that
    // isn't complete JSON, and a proper list or object that yields no piece. In the last row both
    // keys are skipped, so it ends like {}.
    struct Case {
        std::string text, message;
    } cases[] = {
        {R"({"0": 7})", unexpected},    {R"(["a", 1])", unexpected}, {"42", unexpected},
        {R"("text")", unexpected},      {"not json", parsing},       {"{\"0\": \"a\"", parsing},
        {"[]", empty},                  {"{}", empty},               {R"({"x": "a", "1.5": "b"})", empty},
    };
    for (const auto& c : cases) EXPECT_EQ(failureOf(write("bad.json", c.text)), c.message) << c.text;
    EXPECT_EQ(failureOf(models / "parakeet_vocab.json"),
              "ASR model 'parakeet_vocab.json' not found at: " + (models / "parakeet_vocab.json").string());
    // A file no read takes says what it is.
    fs::create_directories(models / "folder.json");
    EXPECT_THAT(failureOf(models / "folder.json"), StartsWith(parsing + ": Not a file: "));
    fs::create_symlink("/dev/zero", models / "zeros.json");  // refused before a byte is read
    EXPECT_EQ(failureOf(models / "zeros.json"),
              parsing + ": Not a regular file: " + (models / "zeros.json").string() + " is a character device");

    // Control characters of a piece (an escape sequence, a bell, a carriage return, a C1 control)
    // never leave the file; a tab and a line feed, which some models write, stay.
    const auto pieces = AsrModels::loadVocabulary(
        write("controls.json", R"(["\u2581a\u001b]0;title\u0007", "\r\u007f\u009bb\u00a0", "\u0000", "\t\n"])"));
    // Only the control characters go: the printable "]0;title" after the escape stays. U+00A0 lies
    // just past the C1 range, which ends at U+009F, so it is kept. A piece left empty still holds
    // id 2, so the ids after it don't shift.
    EXPECT_EQ(pieces, (TokenVocabulary{{0, "\u2581a]0;title"}, {1, "b\u00a0"}, {2, ""}, {3, "\t\n"}}));
}

// Vocabulary files as the model repositories ship them: an object of id to piece, or a list.
TEST_F(AsrModelFilesTest, VocabularyFilesAreReadWithoutFailing) {
    // The last seed starts with a UTF-8 byte order mark and has signed keys, so mutations also
    // start from those less usual forms.
    const std::vector<std::string> seeds = {
        R"({"0": "<unk>", "1": "\u2581t", "2": "\u2581th", "3": "\u2581a", "4": "re", "5": "\u2581\"",
            "1024": "<|endoftext|>", "8192": "\u2581\u3053\u3093"})",
        "[\"<unk>\", \"\u2581t\", \"he\", \"\u2581\u00e9t\u00e9\", \"\\\\\", \"\"]\n",
        "\xef\xbb\xbf{\n  \"0\": \"<blk>\",\n  \"-1\": \"x\",\n  \"+7\": \"y\"\n}",
    };
    // The stream below can create the file but not its folder.
    fs::create_directories(models);
    const fs::path file = models / "parakeet_vocab.json";
    auto options = fuzz::fromEnvironment(
        {.runs = 10000,
         .dictionary = {"{", "}", "[", "]", "\"", ":", ",", "\\u", "\u2581", "null", "-",
                        "9223372036854775808"}});
    testhub::CapturedLog log;  // every refused file logs a line
    EXPECT_NO_THROW(fuzz::run(seeds, [&](const std::string& input) {
        fs::remove(file);  // a fresh file: rewriting one in place makes some file systems flush
        // The temporary stream is closed at the end of this statement, so the whole input is on
        // disk before the loader opens it. Binary mode keeps the bytes unchanged.
        std::ofstream(file, std::ios::binary) << input;
        // A refusal is a valid result here; another exception type leaves the lambda and fails
        // EXPECT_NO_THROW.
        try {
            AsrModels::loadVocabulary(file);
        } catch (const AsrModelsError&) {
        }
    }, options));
}

TEST_F(AsrModelFilesTest, PresenceNeedsEveryBundleAndTheVocabulary) {
    const fs::path v2 = models / "parakeet-tdt-0.6b-v2";
    // Empty folders are enough to stand for the bundles, since the check looks only at whether the
    // names exist.
    for (const auto& name : AsrModels::requiredModels(AsrModelVersion::v2))
        fs::create_directories(v2 / name);
    EXPECT_FALSE(AsrModels::modelsExist(v2, AsrModelVersion::v2));
    write("parakeet-tdt-0.6b-v2/parakeet_vocab.json", "[]");
    EXPECT_TRUE(AsrModels::modelsExist(v2, AsrModelVersion::v2));
    // Without a version argument, v2 is inferred from the folder name.
    EXPECT_TRUE(AsrModels::modelsExist(v2));
    // The vocabulary and the other bundles remain, so one missing bundle alone must turn the
    // answer to false.
    fs::remove_all(v2 / "Decoder.mlmodelc");
    EXPECT_FALSE(AsrModels::modelsExist(v2, AsrModelVersion::v2));

    const fs::path small = models / "parakeet-tdt-ctc-110m";
    for (const auto& name : {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "JointDecision.mlmodelc"})
        fs::create_directories(small / name);
    write("parakeet-tdt-ctc-110m/parakeet_vocab.json", "[]");
    EXPECT_TRUE(AsrModels::modelsExist(small, AsrModelVersion::tdtCtc110m));  // no encoder needed
}

}  // namespace
}  // namespace velomir
