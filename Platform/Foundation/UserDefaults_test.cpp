#include "Platform/Foundation/UserDefaults.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FileLock.hpp"
#include "tools/fuzz/Fuzz.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace foundation {
namespace {

using ::testing::HasSubstr;

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("defaults-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        file = folder / "Quendra" / "defaults.json";
        UserDefaults::setProblemReporter([this](const std::string& message) { problems.push_back(message); });
    }
    void TearDown() override {
        UserDefaults::setProblemReporter(nullptr);
        std::filesystem::remove_all(folder);
    }
    std::string problemText() const {
        std::string text;
        for (const auto& problem : problems) text += problem + "\n";
        return text;
    }
    std::filesystem::path folder, file;
    std::vector<std::string> problems;
};

// `inner` in `levels` lists, one in another.
DefaultsValue nestedLists(int levels, DefaultsValue inner = DefaultsValue(1)) {
    for (int i = 0; i < levels; ++i) inner = DefaultsValue(DefaultsList{std::move(inner)});
    return inner;
}

TEST_F(UserDefaultsTest, KeepsEveryTypeDistinctAcrossARestart) {
    DefaultsDictionary nested{{"$odd", DefaultsValue(1)}, {"plain", DefaultsValue("x")}};
    {
        UserDefaults defaults(file);
        defaults.set("flag", true);
        defaults.set("count", 3);
        defaults.set("ratio", 3.0);
        defaults.set("name", "Quenny");
        defaults.set("list", DefaultsList{DefaultsValue(1), DefaultsValue("two"), DefaultsValue(false)});
        defaults.set("dict", nested);
        defaults.set("blob", DefaultsData{0, 1, 2, 254, 255});
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.boolValue("flag"), true);
    EXPECT_EQ(reread.integer("count"), 3);
    EXPECT_FALSE(reread.doubleValue("count").has_value());
    EXPECT_EQ(reread.doubleValue("ratio"), 3.0);
    EXPECT_FALSE(reread.integer("ratio").has_value());
    EXPECT_EQ(reread.string("name"), "Quenny");
    EXPECT_EQ(reread.list("list")->size(), 3u);
    EXPECT_EQ(reread.dictionary("dict"), nested);
    EXPECT_EQ(reread.data("blob"), (DefaultsData{0, 1, 2, 254, 255}));
    EXPECT_FALSE(reread.dictionary("blob").has_value());
    EXPECT_TRUE(problems.empty()) << problemText();
}

TEST_F(UserDefaultsTest, RemovedKeyIsGoneAfterRestart) {
    {
        UserDefaults defaults(file);
        defaults.set("a", 1);
        defaults.set("b", 2);
        defaults.remove("a");
    }
    UserDefaults reread(file);
    EXPECT_EQ(reread.keys(), std::vector<std::string>{"b"});
}

// Two stores on one file stand for two processes: each save writes its own changes into what
// is on disk, so the last writer of each key wins and nobody's other keys are lost.
TEST_F(UserDefaultsTest, EachSaveMergesItsChangesIntoTheFileOnDisk) {
    UserDefaults first(file);
    first.set("shared", "first");
    first.set("removedBySecond", 1);
    UserDefaults second(file);
    second.set("shared", "second");
    second.remove("removedBySecond");
    first.set("onlyFirst", 1);   // keeps the second's "shared" and its removal
    second.set("onlySecond", 2);
    EXPECT_EQ(UserDefaults(file).string("shared"), "second");
    first.set("shared", "first again");

    UserDefaults reread(file);
    EXPECT_EQ(reread.keys(), (std::vector<std::string>{"onlyFirst", "onlySecond", "shared"}));
    EXPECT_EQ(reread.string("shared"), "first again");
    EXPECT_EQ(first.integer("removedBySecond"), 1);  // a store keeps its own view until it saves
}

// Each process sets 200 keys of its own and, between them, 100 keys that both set (the last
// writer of each wins). Without the lock and the merge, each save put back its own process's
// whole view and dropped what the other had saved in between.
void makeChanges(const std::filesystem::path& file, const std::string& who) {
    UserDefaults defaults(file);
    for (int i = 0; i < 200; ++i) {
        defaults.set(who + "-" + std::to_string(i), i);
        if (i % 2 == 0) defaults.set("both-" + std::to_string(i / 2), who);
    }
}

TEST_F(UserDefaultsTest, TwoProcessesChangingSettingsTogetherKeepEveryChange) {
    UserDefaults(file).set("before", true);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        makeChanges(file, "child");
        ::_exit(0);
    }
    makeChanges(file, "parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    UserDefaults reread(file);
    EXPECT_EQ(reread.keys().size(), 1u + 400u + 100u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(reread.integer("child-" + std::to_string(i)), i);
        EXPECT_EQ(reread.integer("parent-" + std::to_string(i)), i);
    }
    for (int i = 0; i < 100; ++i)
        EXPECT_THAT(reread.string("both-" + std::to_string(i)).value_or(""), ::testing::AnyOf("child", "parent"));
    EXPECT_EQ(reread.boolValue("before"), true);
    EXPECT_TRUE(std::filesystem::exists(FileLock::lockFileFor(file)));
}

TEST_F(UserDefaultsTest, EveryUnreadableFileIsKeptAsideUnderItsOwnName) {
    writeFileAtomically(file, std::string_view("{not json"));
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.keys().empty());
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".unreadable"));  // not before a save
    defaults.set("a", 1);
    EXPECT_EQ(readFileText(file.string() + ".unreadable"), "{not json");
    EXPECT_EQ(UserDefaults(file).integer("a"), 1);

    // The file is spoilt again (a bad hand edit): the next save keeps this copy too.
    writeFileAtomically(file, std::string_view("[\"second\"]"));
    defaults.set("b", 2);
    EXPECT_EQ(readFileText(file.string() + ".unreadable"), "{not json");
    EXPECT_EQ(readFileText(file.string() + ".unreadable-2"), "[\"second\"]");
    UserDefaults reread(file);
    EXPECT_EQ(reread.integer("a"), 1);  // what the process held is saved in the file's place
    EXPECT_EQ(reread.integer("b"), 2);

    EXPECT_THAT(problemText(), HasSubstr("couldn't read defaults.json (not valid JSON (at byte"));
    EXPECT_THAT(problemText(), HasSubstr("kept it as defaults.json.unreadable before saving"));
    EXPECT_THAT(problemText(), HasSubstr("(not a JSON object); kept it as defaults.json.unreadable-2 before"));
    EXPECT_THAT(problemText(), ::testing::Not(HasSubstr("not json")));  // the file's text stays out of the log
}

// 5,000 nested arrays in 10 KB: every walk of such a document recursed 5,000 levels deep.
TEST_F(UserDefaultsTest, AFileNestedTooDeepIsKeptAsideLikeAnUnreadableOne) {
    auto nestedFile = [](int levels) {
        return "{\"deep\": " + std::string(levels - 1, '[') + std::string(levels - 1, ']') + ", \"kept\": 1}";
    };
    const std::string tooDeep = nestedFile(5000);
    writeFileAtomically(file, tooDeep);
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.keys().empty());
    defaults.set("a", 1);
    EXPECT_EQ(readFileText(file.string() + ".unreadable"), tooDeep);
    EXPECT_THAT(problemText(), HasSubstr("defaults.json could not be read (nested deeper than 256 levels); "
                                         "kept it as defaults.json.unreadable"));

    std::string problem;
    EXPECT_TRUE(UserDefaults::decode(nestedFile(UserDefaults::maximumNesting), problem).has_value());
    EXPECT_FALSE(UserDefaults::decode(nestedFile(UserDefaults::maximumNesting + 1), problem).has_value());
}

TEST_F(UserDefaultsTest, AValueTooDeepForTheFileIsRefusedAndTheStoreStaysAsItWas) {
    UserDefaults defaults(file);
    defaults.set("deepest", nestedLists(UserDefaults::maximumNesting - 1));
    EXPECT_THROW(defaults.set("deeper", nestedLists(UserDefaults::maximumNesting)), std::invalid_argument);
    // Data is written as an object of its own: one level more.
    const DefaultsValue data(DefaultsData{1, 2});
    defaults.set("data", nestedLists(UserDefaults::maximumNesting - 2, data));
    EXPECT_THROW(defaults.set("data", nestedLists(UserDefaults::maximumNesting - 1, data)), std::invalid_argument);
    EXPECT_EQ(defaults.keys(), (std::vector<std::string>{"data", "deepest"}));
    EXPECT_EQ(defaults.object("data"), nestedLists(UserDefaults::maximumNesting - 2, data));
    EXPECT_EQ(UserDefaults(file).object("deepest"), nestedLists(UserDefaults::maximumNesting - 1));
}

// Forces failures even for root, which permission bits do not stop: the settings folder's
// place is taken by a regular file, so nothing can be written below it.
TEST_F(UserDefaultsTest, AFailedSaveIsReportedOnceAndItsChangesAreWrittenByTheNextSave) {
    writeFileAtomically(folder / "Quendra", std::string_view("a file where the folder goes"));
    UserDefaults defaults(file);
    defaults.set("a", 1);
    defaults.set("b", 2);
    defaults.remove("a");
    defaults.set("c", 3);
    ASSERT_EQ(problems.size(), 1u) << problemText();
    EXPECT_THAT(problems[0], HasSubstr("couldn't save defaults.json (The file \"defaults.json\" couldn't be saved: "));
    EXPECT_THAT(problems[0], HasSubstr("Not a directory"));
    EXPECT_THAT(problems[0], HasSubstr("the changes wait in memory for the next save"));
    EXPECT_EQ(defaults.integer("c"), 3);

    std::filesystem::remove(folder / "Quendra");
    defaults.set("d", 4);
    UserDefaults reread(file);
    EXPECT_EQ(reread.keys(), (std::vector<std::string>{"b", "c", "d"}));
    ASSERT_EQ(problems.size(), 2u) << problemText();
    EXPECT_EQ(problems[1], "user defaults: saved defaults.json again");

    // A new run of failures is reported again, once.
    std::filesystem::remove_all(folder / "Quendra");
    writeFileAtomically(folder / "Quendra", std::string_view("blocked again"));
    defaults.set("e", 5);
    defaults.set("f", 6);
    EXPECT_EQ(problems.size(), 3u) << problemText();
}

// Files no read can take: each is moved aside untouched at the first save, which then writes the
// settings; a second start reads them back and nothing is left to save at quit.
TEST_F(UserDefaultsTest, AFileNoReadCanTakeIsMovedAsideAndReplacedByTheNextSave) {
    namespace fs = std::filesystem;
    struct Form {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Form> forms = {
        {"a pipe", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& at) { fs::create_directories(at / "inside"); }},
        {"a link to /dev/zero", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"a file past the bound", [](const fs::path& at) {
             writeFileAtomically(at, std::string_view("{}"));
             fs::resize_file(at, kSmallFileMaximumBytes + 1);  // sparse: no disk taken
         }},
        {"a file no one may read", [](const fs::path& at) {
             writeFileAtomically(at, std::string_view("{\"old\": 1}"));
             fs::permissions(at, fs::perms::none);
         }},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.name);
        if (std::string_view(form.name) == "a file no one may read" && ::geteuid() == 0) continue;  // root reads it
        fs::remove_all(folder);
        fs::create_directories(file.parent_path());
        form.make(file);
        const auto kind = fs::symlink_status(file).type();
        problems.clear();
        {
            UserDefaults defaults(file);
            defaults.set("kept", "yes");
            defaults.saveBeforeQuit();
        }
        const fs::path aside = file.string() + ".unreadable";
        EXPECT_EQ(fs::symlink_status(aside).type(), kind);
        EXPECT_EQ(UserDefaults(file).string("kept"), "yes");
        for (const auto& entry : fs::directory_iterator(file.parent_path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with("defaults.json.unsaved-")) << entry.path();
        EXPECT_THAT(problemText(), HasSubstr("moved it aside as defaults.json.unreadable before saving"));
        EXPECT_THAT(problemText(), ::testing::Not(HasSubstr("couldn't save")));
    }
}

// At quit a change still waiting after a failed save is saved once more; when that fails too,
// what the process holds is written beside the file, and the report names the file it is in.
TEST_F(UserDefaultsTest, AChangeWaitingAtQuitIsSavedOrKeptBesideTheFile) {
    writeFileAtomically(folder / "Quendra", std::string_view("a file where the folder goes"));
    {
        UserDefaults defaults(file);
        defaults.set("a", 1);
        std::filesystem::remove(folder / "Quendra");  // the trouble is over by the time of the quit
        defaults.saveBeforeQuit();
        EXPECT_EQ(UserDefaults(file).integer("a"), 1);
        ASSERT_EQ(problems.size(), 2u) << problemText();
        EXPECT_EQ(problems[1], "user defaults: saved defaults.json again");
        defaults.saveBeforeQuit();  // nothing waits: nothing more is written or said
        EXPECT_EQ(problems.size(), 2u) << problemText();
    }

    // The file's place lies below a plain file: saves fail, and its folder still takes a copy.
    std::filesystem::remove(file);
    writeFileAtomically(folder / "blocker", std::string_view("a file"));
    std::filesystem::create_symlink(folder / "blocker" / "defaults.json", file);
    problems.clear();
    UserDefaults defaults(file);
    defaults.set("b", "kept");
    defaults.saveBeforeQuit();
    std::vector<std::filesystem::path> unsaved;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "Quendra"))
        if (entry.path().filename().string().starts_with("defaults.json.unsaved-")) unsaved.push_back(entry.path());
    ASSERT_EQ(unsaved.size(), 1u);
    EXPECT_TRUE(unsaved[0].filename().string().ends_with(".json"));
    EXPECT_EQ(UserDefaults(unsaved[0]).string("b"), "kept");  // a settings file of its own
    ASSERT_FALSE(problems.empty());
    EXPECT_THAT(problems.back(), HasSubstr("couldn't save defaults.json before quitting"));
    EXPECT_THAT(problems.back(), HasSubstr(unsaved[0].filename().string()));
}

TEST_F(UserDefaultsTest, HeldSavesWriteNothingUntilTheNextChange) {
    UserDefaults defaults(file);
    {
        UserDefaults::SavesHeld held(defaults);
        defaults.set("decided", true);
        EXPECT_EQ(defaults.boolValue("decided"), true);
    }
    EXPECT_FALSE(std::filesystem::exists(folder));  // no file, no lock file, no folder
    defaults.set("changed", 1);
    UserDefaults reread(file);
    EXPECT_EQ(reread.keys(), (std::vector<std::string>{"changed", "decided"}));
}

// Text is stored as it comes; bytes that are not UTF-8 must not make every later save fail.
TEST_F(UserDefaultsTest, TextThatIsNotUTF8IsSavedWithAReplacement) {
    UserDefaults defaults(file);
    defaults.set("uid", std::string("mic-\xff\xfe"));
    defaults.set("after", 1);
    UserDefaults reread(file);
    EXPECT_EQ(reread.string("uid"), "mic-\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(reread.integer("after"), 1);
    EXPECT_TRUE(problems.empty()) << problemText();
}

// Files as a person edits them by hand: other spacing, escapes, exponents, numbers out of range.
TEST_F(UserDefaultsTest, HandEditedFilesReadAsTheirValues) {
    const std::string text =
        "{\t\"name\":\"Ren\\u00e9e \\ud83d\\ude00\\n\",\r\n\"rate\" :1.5E3 , \"small\": -2.5e-2,\n"
        "  \"count\": 7, \"huge\": 18446744073709551615, \"none\": null,\n"
        "  \"data\": {\"$data\": \"AAH+/w==\"}, \"dollar\": {\"$$data\": \"x\", \"$x\": 1}}";
    std::string problem;
    auto values = UserDefaults::decode(text, problem);
    ASSERT_TRUE(values) << problem;
    EXPECT_EQ(values->at("name"), DefaultsValue("Ren\xC3\xA9" "e \xF0\x9F\x98\x80\n"));
    EXPECT_EQ(values->at("rate"), DefaultsValue(1500.0));
    EXPECT_EQ(values->at("small"), DefaultsValue(-0.025));
    EXPECT_EQ(values->at("count"), DefaultsValue(7));
    EXPECT_EQ(values->at("huge"), DefaultsValue(18446744073709551615.0));  // not wrapped to -1
    EXPECT_EQ(values->count("none"), 0u);
    EXPECT_EQ(values->at("data"), DefaultsValue(DefaultsData{0, 1, 254, 255}));
    EXPECT_EQ(values->at("dollar"), DefaultsValue(DefaultsDictionary{{"$data", DefaultsValue("x")},
                                                                     {"x", DefaultsValue(1)}}));
    // A number no double holds costs only the value that holds it, and is named.
    auto kept = UserDefaults::decode("{\"a\": 1, \"inf\": 1e400, \"list\": [2, -1E+999, 3], \"b\": \"1e400\"}",
                                     problem);
    ASSERT_TRUE(kept) << problem;
    EXPECT_EQ(*kept, (std::map<std::string, DefaultsValue>{{"a", DefaultsValue(1)},
                                                           {"list", DefaultsValue(DefaultsList{2, 3})},
                                                           {"b", DefaultsValue("1e400")}}));
    EXPECT_EQ(problem, "left out a number out of range: 1e400, -1E+999");
    // A file that is no JSON for another reason is refused at its own position.
    std::string broken;
    EXPECT_FALSE(UserDefaults::decode("{\"a\": 0    , \"b\": }", broken));
    EXPECT_FALSE(UserDefaults::decode("{\"a\": 1e400, \"b\": }", problem));
    EXPECT_EQ(problem, broken);
    EXPECT_THAT(problem, ::testing::StartsWith("not valid JSON (at byte "));
}

// Whatever the file holds, reading it ends in values or a refusal, and what it reads as is
// written back and read again unchanged.
TEST(UserDefaultsFuzz, AnyFileReadsAsValuesThatRoundTripOrIsRefused) {
    std::map<std::string, DefaultsValue> written{
        {"flag", true},
        {"count", 42},
        {"ratio", 0.1},
        {"name", "Quenny \xC3\xA9 \"quoted\" /slash\\ \t"},
        {"micOrder", DefaultsList{DefaultsValue("builtIn"), DefaultsValue("usb")}},
        {"barSpots", DefaultsDictionary{{"$screen", DefaultsValue(DefaultsList{DefaultsValue(1.5), DefaultsValue(-2)})},
                                        {"main", DefaultsValue(DefaultsDictionary{})}}},
        {"blob", DefaultsData{0, 1, 2, 254, 255}},
        {"empty", DefaultsList{}},
    };
    const std::vector<std::string> seeds{
        UserDefaults::encode(written),
        "{\"hotkey\":\"rightOption\",\"historyCustomLimit\":5e3,\"ratio\":1.25E-1,\"listenTest\":false}",
        "{\n\t\"wakePhrase\" : \"Hey Quenny\" ,\n\t\"name\" : \"Ren\\u00E9e \\uD83D\\uDE00 \\\"x\\\"\",\n"
        "\t\"micOrder\" : [ \"usb\" , \"builtIn\" ],\r\n\t\"big\" : -9223372036854775808, \"data\" : {\"$data\":\"AQI=\"}\n}\n",
    };
    fuzz::run(
        seeds,
        [](const std::string& text) {
            std::string problem;
            auto values = UserDefaults::decode(text, problem);
            if (!values) {
                if (problem.empty()) throw std::runtime_error("a refusal without a reason");
                return;
            }
            auto again = UserDefaults::decode(UserDefaults::encode(*values), problem);
            if (!again || *again != *values) throw std::runtime_error("the values did not round-trip: " + problem);
        },
        fuzz::fromEnvironment({.runs = 20000, .dictionary = {"[", "{", "]", "}", "\"$data\"", "\"$", "\\u", "\\ud83d",
                                                            "1e400", "18446744073709551616", "-0", "null", "true",
                                                            std::string(300, '[')}}));
}

}  // namespace
}  // namespace foundation
