/*
 * Checks word lists from single lines up to whole files: parsing, CSV conversion, export, and
 * import with its notices. The file tests work in a temporary home and compare entries through
 * rows, which reduces them to term and heard forms. Inputs that could hang or use up memory run
 * through withinBounds in a child process, so that a failure there can't take the test run down
 * with it.
 */
#include "Sources/Quendra/Vocabulary/WordList.hpp"
#include "Sources/Quendra/Vocabulary/WordListFile.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Sources/Quendra/Basics/TemporaryHome.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iostream>

namespace quendra {
namespace {

DictionaryEntry dictionaryEntry(std::string term, std::string soundsLike = "") {
    return {foundation::UUID(), std::move(term), std::move(soundsLike), std::nullopt};
}

using Rows = std::vector<std::pair<std::string, std::string>>;  // (term, soundsLike)

Rows rows(const std::vector<DictionaryEntry>& entries) {
    Rows result;
    for (const auto& e : entries) result.emplace_back(e.term, e.soundsLike);
    return result;
}

TEST(WordListTest, ParseSkipsKnownAndRepeatedWords) {
    auto parsed = parseWordList(
        "Zorblat, zor blat, sore blat or so\n\n  Quillon \nmarbeck\r\nQuillon\n: nothing",
        {dictionaryEntry("Marbeck")});
    EXPECT_EQ(rows(parsed.entries),
              (Rows{{"Zorblat", "zor blat, sore blat or so"}, {"Quillon", ""}}));
    // The two are "marbeck", which the dictionary holds in another case, and the second "Quillon";
    // ": nothing" has no word and isn't counted.
    EXPECT_EQ(parsed.skipped, 2);
    EXPECT_FALSE(parsed.entries[0].autoAdded);

    // The second case expects a line break at U+2028 and the no-break space trimmed from the end.
    const std::vector<std::pair<const char*, Rows>> cases{
        {"Zorblat: zor blat, sore blat", {{"Zorblat", "zor blat, sore blat"}}},
        {"Tindal,  ting dal \u2028Voxley\u00a0", {{"Tindal", "ting dal"}, {"Voxley", ""}}},
        {"\n \n\t\n", {}},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(rows(parseWordList(text, {}).entries), want) << text;
}

TEST(WordListTest, FileTextBecomesWordListText) {
    // The delimiter is chosen per line, so a tab row and a semicolon row can share a file. A
    // header is dropped after blank rows but kept after a word, and the comma protected by quotes
    // later turns into a space.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"\uFEFFTerm,Heard as,Also heard as\r\nZorblat,zor blat,\"sore, or blat\"\r\nQuillon,,\r\n",
         "Zorblat, zor blat, sore or blat\nQuillon"},
        {"Tindal\tting dal\nVoxley;vox lee", "Tindal, ting dal\nVoxley, vox lee"},
        {"Zorblat: zor blat, sore blat\nquillon", "Zorblat, zor blat, sore blat\nquillon"},
        {"Quillon\nword,heard", "Quillon\nword, heard"},
        {"\n\n\nWord or phrase;heard\nQuillon", "Quillon"},
        {",,,\n;;\nZorblat,,sore blat", "Zorblat, sore blat"},
        {"a;b,c", "a;b, c"},
        {"\"say \"\"hi\"\"\",x", "say hi, x"},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(csvToWordList(text), want) << text;
    // Here the cells are still raw: the quoted comma stays and the empty cell is kept.
    EXPECT_EQ(csvCells("a,\"b,c\",,d"), (std::vector<std::string>{"a", "b,c", "", "d"}));
    EXPECT_EQ(csvCells(":x,,y"), (std::vector<std::string>{"", "x", "y"}));
}

TEST(WordListTest, ExportWritesTermsWithTheirHeardForms) {
    // The blank term drops out together with its heard form, and so do the empty form and the
    // outer spaces.
    EXPECT_EQ(
        DictionaryEntry::exportText({dictionaryEntry(" Foo ", "a, , b"), dictionaryEntry("  ", "lost"), dictionaryEntry("Bar")}),
        "Foo, a, b\nBar\n");
    EXPECT_EQ(DictionaryEntry::exportText({}), "\n");
}

TEST(WordListTest, ExportedListImportsAsTheSameDictionary) {
    testing::TemporaryHome home;
    // The entries include symbols that must not be taken for delimiters and accented letters that
    // must come back unchanged.
    const std::vector<DictionaryEntry> dictionary{dictionaryEntry("Zorblat", "zor blat, sore blat"),
                                                  dictionaryEntry("Quillon"), dictionaryEntry("C++", "c plus plus"),
                                                  dictionaryEntry("Crème brûlée", "krem brulay")};
    auto file = home.root() / "Quendra dictionary.txt";
    EXPECT_EQ(exportWordList(file, dictionary), "Exported 4 words to Quendra dictionary.txt.");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask 07777 leaves the permission bits of the mode, without the file type.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    auto imported = importWordList(file, {});
    EXPECT_EQ(rows(imported.dictionary), rows(dictionary));
    EXPECT_EQ(imported.notice, "Imported 4 words from Quendra dictionary.txt.");

    // An exported term holding a colon comes back split at the colon.
    foundation::writeFileAtomically(file, DictionaryEntry::exportText({dictionaryEntry("Note: this", "x")}));
    // The line in the file is "Note: this, x", where the colon outranks the comma and all that
    // follows it is heard forms.
    EXPECT_EQ(rows(importWordList(file, {}).dictionary), (Rows{{"Note", "this, x"}}));
}

TEST(WordListTest, CSVImportAppendsNewWordsAndCountsTheSkipped) {
    testing::TemporaryHome home;
    auto file = home.root() / "words.csv";
    foundation::writeFileAtomically(file,
                                    "Term,Heard as\r\n\"Zorblat\",\"zor blat, sore blat\"\r\n\r\n"
                                    "marbeck,mar beck\r\nQuillon\r\nquillon,kwil on\r\n");
    const std::vector<DictionaryEntry> dictionary{dictionaryEntry("Marbeck")};
    auto imported = importWordList(file, dictionary);
    // The quoted comma became a space on import, so Zorblat has one heard form, not two. Quillon
    // has none, because the later "quillon,kwil on" counts as a repeat and its heard form is not
    // merged in.
    EXPECT_EQ(rows(imported.dictionary),
              (Rows{{"Marbeck", ""}, {"Zorblat", "zor blat sore blat"}, {"Quillon", ""}}));
    EXPECT_EQ(imported.dictionary[0], dictionary[0]);
    EXPECT_EQ(imported.notice, "Imported 2 words from words.csv, skipped 2 already in your list.");

    // The lone byte 0xE9 isn't valid UTF-8 here, so the reader falls back on the other encoding
    // and gives "é".
    foundation::writeFileAtomically(file, "Caf\xe9, ka fay\n");  // ISO Latin 1
    EXPECT_EQ(rows(importWordList(file, {}).dictionary), (Rows{{"Café", "ka fay"}}));
}

TEST(WordListTest, FileThatIsNotTextChangesNothing) {
    testing::TemporaryHome home;
    auto image = home.root() / "photo.png";
    // The length of 16 is given because the literal holds NUL bytes, at which a plain C string
    // would end.
    foundation::writeFileAtomically(image, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    const std::vector<DictionaryEntry> dictionary{dictionaryEntry("Zorblat")};
    const std::string message = ". Save it as plain text or CSV and try again.";
    // The image is turned down for its control bytes and the missing file fails to open; neither
    // sets a refusal, so both get the general advice.
    for (const auto& [file, name] :
         {std::pair{image, "photo.png"}, {home.root() / "missing.txt", "missing.txt"}}) {
        auto imported = importWordList(file, dictionary);
        EXPECT_EQ(imported.dictionary, dictionary);
        EXPECT_EQ(imported.notice, std::string("Couldn't read ") + name + message);
    }
    // The target is a folder, which a file can't replace, so the write fails; rfind with position
    // 0 tests just the start of the notice.
    EXPECT_EQ(exportWordList(home.root(), dictionary).rfind("Couldn't save the file: ", 0), 0u);
}

// Runs `check` in a child process allowed 100 MB of memory beyond what it starts with and 20
// seconds; true when it answered true in time.
bool withinBounds(const std::function<bool()>& check) {
    // The first number in statm is the size of the address space in pages, so it is multiplied by
    // the page size before the 100 MB are added.
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(100) << 20);
    const pid_t child = ::fork();
    if (child == 0) {
        // The limits are set in the child, so the test process keeps its own; the alarm's signal
        // ends a child that hangs.
        const rlimit memory{limit, limit};
        ::setrlimit(RLIMIT_AS, &memory);
        ::alarm(20);
        bool answered = false;
        // An exception, such as a failed allocation under the limit, leaves answered false and so
        // reports failure.
        try {
            answered = check();
        } catch (...) {
        }
        ::_exit(answered ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
    // A child ended by a signal didn't exit normally, so running out of time counts as false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What cannot be a word list is refused before it is read: a device that never ends, a FIFO
// that would wait for a writer, a file past the size limit; each says why, at once.
TEST(WordListTest, FilesThatAreNoWordListAreRefusedBeforeReading) {
    testing::TemporaryHome home;
    // No process opens the other end, so a blocking open would wait until the alarm.
    const auto fifo = home.root() / "words.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto big = home.root() / "big.txt";
    {
        // The inner block closes the stream, so all 50 MB are written before the import looks at
        // the file's size.
        std::ofstream out(big, std::ios::binary);
        const std::string block(1 << 20, 'a');
        for (int i = 0; i < 50; ++i) out << block;  // 50 MB on one line
    }
    const std::vector<DictionaryEntry> dictionary{dictionaryEntry("Zorblat")};
    const std::pair<std::filesystem::path, std::string> rows[] = {
        {"/dev/zero", "Couldn't read zero: it isn't a regular file."},
        {fifo, "Couldn't read words.fifo: it isn't a regular file."},
        {big, "Couldn't read big.txt: it is larger than 8 MB."},
    };
    for (const auto& [file, notice] : rows) {
        // The check runs in the child, so its result reaches the test only as the exit status; an
        // unexpected notice is printed to stderr, where it can still be seen.
        EXPECT_TRUE(withinBounds([&, file = file, notice = notice] {
            auto imported = importWordList(file, dictionary);
            if (imported.notice != notice) std::cerr << imported.notice << "\n";
            return imported.notice == notice && imported.dictionary == dictionary;
        })) << file;
    }
}

// A word (the term or one heard form) of more than 256 characters, or a line of more than 4,096,
// is no dictionary word: its line is left out and counted.
TEST(WordListTest, OverlongWordsAndLinesAreLeftOut) {
    // Exactly at the limit, so this word must be kept while the 257 letters after it are not.
    const std::string longest(256, 'x');
    // With "Quillon, " before it and "x" after it the line has 9 + 4,095 + 1 = 4,105 characters,
    // so it fails by its length although no single form is long.
    const std::string heardForms = "a" + std::string(4094, ',');  // 4,096 characters
    const std::string text = longest + "\n" + std::string(257, 'y') + "\n" + "Tindal, " + std::string(257, 'h') +
                             "\n" + "Zorblat: zor blat, " + std::string(300, 'q') + "\n" + "Quillon, " +
                             heardForms + "x\n" + "Marbeck, mar beck\n";
    auto parsed = parseWordList(text, {});
    EXPECT_EQ(rows(parsed.entries), (Rows{{longest, ""}, {"Marbeck", "mar beck"}}));
    // The four are the 257-character term, the heard forms of 257 and 300 characters, and the long
    // Quillon line.
    EXPECT_EQ(parsed.tooLong, 4);
    // The accented letter takes two bytes, so the word has 257 bytes but 256 characters and stays
    // within the limit.
    EXPECT_EQ(parseWordList("\u00e9" + std::string(255, 'e'), {}).tooLong, 0);  // characters, not bytes
    EXPECT_EQ(importWordListText(text, "words.txt", {}).notice,
              "Imported 2 words from words.txt, left out 4 lines too long.");
}

}  // namespace
}  // namespace quendra
