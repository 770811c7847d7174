/*
 * Checks grouping, wrapping, time stamps and all output formats of a transcript, mostly through
 * tables of inputs and exact expected results. Two helpers hold the worked example and the time
 * table, so that the default run and the run under other locales compare the same bytes. Later
 * tests write subtitle files to a temporary folder and have ffprobe read them back, comparing its
 * packets with the cues; they need ffprobe to be installed. The last of these also decodes
 * ffprobe's hex dump to compare the cue text itself.
 */
#include "Sources/Quendra/Transcription/Transcript.hpp"

#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/Process.hpp"
#include "Platform/Foundation/testdata/ProcessLocale.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <nlohmann/json.hpp>
#include <gtest/gtest.h>
#include <limits>

namespace quendra {
namespace {

using Word = Transcript::Word;

// Two speakers with a pause of 1.6 s between them (0.90 to 2.50), so there are two paragraphs and
// two cues. Tests that need a variation change their own copy.
Transcript interview() {
    Transcript transcript;
    transcript.source = "/recordings/interview.m4a";
    transcript.speakerCount = 2;
    transcript.words = {{"Hello", 0.00, 0.40, 1}, {"there.", 0.45, 0.90, 1}, {"Hi,", 2.50, 2.70, 2},
                        {"how", 2.75, 2.90, 2},   {"are", 2.95, 3.05, 2},    {"you?", 3.10, 3.40, 2}};
    return transcript;
}

// Words of one speaker each lasting 0.2 s, separated by `gap` seconds.
std::vector<Word> evenlySpaced(const std::vector<std::string>& texts, double gap, double first = 0) {
    std::vector<Word> words;
    double at = first;
    for (const auto& text : texts) {
        words.push_back({text, at, at + 0.2, std::nullopt});
        // The gap runs from the end of one word to the start of the next: with 1.6 the second word
        // starts at 1.8 s.
        at += 0.2 + gap;
    }
    return words;
}

// The second paragraph starts at 2.50 s: the clock rounds it down to 00:02, while the subtitle
// formats keep the milliseconds.
void expectWorkedExampleBytes() {
    const Transcript transcript = interview();
    struct Row {
        TranscriptFormat format;
        std::string expected;
    } rows[] = {
        {TranscriptFormat::text, "Speaker 1: Hello there.\n\nSpeaker 2: Hi, how are you?\n"},
        {TranscriptFormat::timestamped, "[00:00] Speaker 1: Hello there.\n\n[00:02] Speaker 2: Hi, how are you?\n"},
        {TranscriptFormat::markdown,
         "# interview\n\n**Speaker 1** \u00B7 `00:00`\n\nHello there.\n\n**Speaker 2** \u00B7 `00:02`\n\n"
         "Hi, how are you?\n\n"},
        {TranscriptFormat::srt,
         "1\n00:00:00,000 --> 00:00:00,900\nHello there.\n\n2\n00:00:02,500 --> 00:00:03,400\nHi, how are you?\n"},
        {TranscriptFormat::vtt,
         "WEBVTT\n\n00:00:00.000 --> 00:00:00.900\n<v Speaker 1>Hello there.\n\n"
         "00:00:02.500 --> 00:00:03.400\n<v Speaker 2>Hi, how are you?\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(transcript.render(row.format), row.expected) << rawValue(row.format);
}

TEST(Transcript, WorkedExampleRendersByteForByte) { expectWorkedExampleBytes(); }

TEST(Transcript, LabelsOnlyWithTwoSpeakersAndNeverInSRT) {
    Transcript one = interview();
    // The words keep their speaker numbers 1 and 2; lowering the count alone must be enough to
    // drop the labels.
    one.speakerCount = 1;
    for (auto format : allTranscriptFormats)
        EXPECT_EQ(one.render(format).find("Speaker"), std::string::npos) << rawValue(format);
    EXPECT_EQ(interview().render(TranscriptFormat::srt).find("Speaker"), std::string::npos);

    Transcript unlabelledStart = interview();
    // Only the first two words lose their speaker while the count stays 2, so the first paragraph
    // goes without a label and the second keeps its own.
    unlabelledStart.words[0].speaker = unlabelledStart.words[1].speaker = std::nullopt;
    EXPECT_EQ(unlabelledStart.render(TranscriptFormat::text), "Hello there.\n\nSpeaker 2: Hi, how are you?\n");
}

TEST(Transcript, EmptyTranscriptInEveryFormat) {
    Transcript empty;
    // Only the last extension is dropped, so the inner dot stays in the Markdown heading.
    empty.source = "/x/talk.final.m4a";
    EXPECT_EQ(empty.render(TranscriptFormat::text), "\n");
    EXPECT_EQ(empty.render(TranscriptFormat::timestamped), "\n");
    EXPECT_EQ(empty.render(TranscriptFormat::markdown), "# talk.final\n\n");
    EXPECT_EQ(empty.render(TranscriptFormat::srt), "");
    EXPECT_EQ(empty.render(TranscriptFormat::vtt), "WEBVTT\n\n");
}

TEST(Transcript, ParagraphBreaks) {
    std::vector<std::string> longParagraph(119, "word");
    // This is word 120 and ends a sentence. When "next" arrives the run holds exactly 120 words,
    // and the gap of 0.1 s rules out the pause as the cause of the break.
    longParagraph.push_back("end.");
    longParagraph.push_back("next");
    std::string longText;
    for (size_t i = 0; i < 119; ++i) longText += "word ";
    longText += "end.";
    struct Row {
        const char* name;
        std::vector<Word> words;
        std::vector<std::string> texts;
    } rows[] = {
        {"sentence end, pause 1.6 s", evenlySpaced({"One.", "Two"}, 1.6), {"One.", "Two"}},
        {"sentence end, pause 1.4 s", evenlySpaced({"One.", "Two"}, 1.4), {"One. Two"}},
        {"no sentence end, pause 3 s", evenlySpaced({"One", "Two"}, 3.0), {"One Two"}},
        {"120 words end at the next sentence end", evenlySpaced(longParagraph, 0.1), {longText, "next"}},
        {"speaker change", {{"a", 0, 0.2, 1}, {"b", 0.3, 0.5, 2}, {"c", 0.6, 0.8, std::nullopt}}, {"a", "b", "c"}},
    };
    for (const auto& row : rows) {
        Transcript transcript;
        transcript.words = row.words;
        std::vector<std::string> texts;
        for (const auto& paragraph : transcript.paragraphs()) texts.push_back(paragraph.text);
        EXPECT_EQ(texts, row.texts) << row.name;
    }
}

// The expected times include the minimum length: a word from 0 to 0.2 s ends at 0.7. In the
// speaker change row the first cue therefore ends at 0.7, after the second has started at 0.6. In
// the span row "c" would stretch the cue from 0 to 6.5 s, so it opens a new one.
TEST(Transcript, CueBreaksAndLength) {
    struct Row {
        const char* name;
        std::vector<Word> words;
        std::vector<std::pair<double, double>> times;
    } rows[] = {
        {"pause 0.7 s keeps the cue", evenlySpaced({"a", "b"}, 0.7), {{0.0, 1.1}}},
        {"pause 0.9 s starts a cue", evenlySpaced({"a", "b"}, 0.9), {{0.0, 0.7}, {1.1, 1.8}}},
        {"a span over 6 s starts a cue", {{"a", 0, 0.5, {}}, {"b", 1.0, 5.0, {}}, {"c", 5.5, 6.5, {}}},
         {{0.0, 5.0}, {5.5, 6.5}}},
        {"one short word lasts 0.7 s", {{"a", 10.0, 10.2, {}}}, {{10.0, 10.7}}},
        {"speaker change", {{"a", 0, 0.5, 1}, {"b", 0.6, 1.0, 2}}, {{0.0, 0.7}, {0.6, 1.3}}},
    };
    for (const auto& row : rows) {
        Transcript transcript;
        transcript.words = row.words;
        std::vector<std::pair<double, double>> times;
        for (const auto& cue : transcript.cues()) times.emplace_back(cue.start, cue.end);
        // Stops the test on a mismatch, as the loop below indexes both lists by the same count.
        ASSERT_EQ(times.size(), row.times.size()) << row.name;
        for (size_t i = 0; i < times.size(); ++i) {
            // The times are sums of decimal fractions that binary floating point cannot hold
            // exactly, hence a tolerance instead of equality.
            EXPECT_NEAR(times[i].first, row.times[i].first, 1e-9) << row.name;
            EXPECT_NEAR(times[i].second, row.times[i].second, 1e-9) << row.name;
        }
    }
    Transcript timed;
    timed.words = {{"a", 10.0, 10.2, {}}};
    EXPECT_EQ(timed.render(TranscriptFormat::srt), "1\n00:00:10,000 --> 00:00:10,700\na\n");
}

TEST(Transcript, CueTextLimitsCountRecognizedCharacters) {
    // Words of four letters: 17 make 84 characters and fit one cue, the 18th (89) starts another.
    std::vector<std::string> texts(18, "abcd");
    Transcript transcript;
    transcript.words = evenlySpaced(texts, 0.0, 0);
    for (auto& word : transcript.words) word.end = word.start + 0.1;  // stay under 6 s
    auto cues = transcript.cues();
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[1].lines, "abcd");

    // A sentence end past 30 characters closes the cue, even when fixText would shorten it.
    Transcript sentences;
    // The first four words make 28 characters and "Next" brings them to 33, past the limit of 30.
    // Counting the corrected text "x" instead would leave a single cue.
    sentences.words = evenlySpaced({"Thirty", "characters", "make", "this.", "Next"}, 0.0);
    sentences.fixText = [](const std::string&) { return std::string("x"); };
    EXPECT_EQ(sentences.cues().size(), 2u);
    // With "Next" this is only 15 characters, so the sentence end does not break the cue.
    sentences.words = evenlySpaced({"Short", "one.", "Next"}, 0.0);
    EXPECT_EQ(sentences.cues().size(), 1u);
}

// The first long row has 43 characters, one over the width, and splits into 19 and 23. The single
// word of 43 cannot split, and the three blanks in the next row vanish at the break. In the last
// row splits after seven and after eight words are equally uneven, and the earlier one wins.
TEST(Transcript, WrapLinesBalancesTwoLines) {
    struct Row {
        std::string text;
        std::string expected;
    } rows[] = {
        {"short line", "short line"},
        {"The quick brown fox jumps over the lazy dog", "The quick brown fox\njumps over the lazy dog"},
        {std::string(43, 'x'), std::string(43, 'x')},
        {"aaaaaaaaaaaaaaaaaaaa   bbbbbbbbbbbbbbbbbbbbbbbbbb", "aaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbbbbbbbbbbbbb"},
        {"ab cd ef gh ij kl mn op qr st uv wx yz ab cd", "ab cd ef gh ij kl mn\nop qr st uv wx yz ab cd"},
    };
    for (const auto& row : rows) EXPECT_EQ(Transcript::wrapLines(row.text, 42), row.expected) << row.text;
    // Characters, not bytes: 42 accented letters fit one line.
    std::string accented;
    // Each of these letters takes two bytes in UTF-8, so a byte count would see 84 and try to
    // split a line that fits.
    for (int i = 0; i < 42; ++i) accented += "\u00E9";
    EXPECT_EQ(Transcript::wrapLines(accented + " x", 42), accented + "\nx");
    EXPECT_EQ(Transcript::wrapLines(accented, 42), accented);
}

// The rows show the two roundings side by side: 3723.4567 s gives a clock of 1:02:03, rounded
// down, but 457 milliseconds, rounded to nearest. The value 0.0625 is exact in binary, so it
// really tests the half.
void expectClocksAndSubtitleTimes() {
    struct Row {
        double seconds;
        const char* clock;
        const char* srt;
        const char* vtt;
    } rows[] = {
        {59.9, "00:59", "00:00:59,900", "00:00:59.900"},
        {3725.5, "1:02:05", "01:02:05,500", "01:02:05.500"},
        {3723.4567, "1:02:03", "01:02:03,457", "01:02:03.457"},
        {0.0625, "00:00", "00:00:00,063", "00:00:00.063"},  // exactly half a millisecond: away from zero
        {0.0, "00:00", "00:00:00,000", "00:00:00.000"},
        // Out of range: clamped to 0 ... 99:59:59.999, NaN as 0.
        {-0.4, "00:00", "00:00:00,000", "00:00:00.000"},
        {-3725.5, "00:00", "00:00:00,000", "00:00:00.000"},
        {-std::numeric_limits<double>::infinity(), "00:00", "00:00:00,000", "00:00:00.000"},
        {std::numeric_limits<double>::quiet_NaN(), "00:00", "00:00:00,000", "00:00:00.000"},
        {359999.9994, "99:59:59", "99:59:59,999", "99:59:59.999"},
        {360000.0, "99:59:59", "99:59:59,999", "99:59:59.999"},
        {1e300, "99:59:59", "99:59:59,999", "99:59:59.999"},
        {std::numeric_limits<double>::infinity(), "99:59:59", "99:59:59,999", "99:59:59.999"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(Transcript::clock(row.seconds), row.clock) << row.seconds;
        EXPECT_EQ(Transcript::subtitleTime(row.seconds, true), row.srt) << row.seconds;
        EXPECT_EQ(Transcript::subtitleTime(row.seconds, false), row.vtt) << row.seconds;
    }
}

TEST(Transcript, ClocksAndSubtitleTimes) { expectClocksAndSubtitleTimes(); }

// A German or Turkish process locale changes no byte of text, srt or vtt output.
class TranscriptUnderLocale : public ::testing::TestWithParam<const char*> {};

// The stamps are built from integers and a separator given in the code, so a locale's decimal sign
// has no way into them. Running the shared tables again checks this against the same expected
// bytes.
TEST_P(TranscriptUnderLocale, RendersTheSameBytes) {
    QUENDRA_UNDER_LOCALE(locale, GetParam());
    expectWorkedExampleBytes();
    expectClocksAndSubtitleTimes();
}

// Makes one test for each entry of the locale list, named by the helper in the last argument.
INSTANTIATE_TEST_SUITE_P(NationalLocales, TranscriptUnderLocale,
                         ::testing::ValuesIn(foundation::testing::kNationalLocales),
                         foundation::testing::localeTestName);

TEST(Transcript, FixTextReachesParagraphsAndCues) {
    Transcript transcript = interview();
    // Matches only the full text "Hello there.", so it takes effect only if the correction
    // receives the joined words rather than one word at a time.
    transcript.fixText = [](const std::string& text) { return text == "Hello there." ? "Hallo there." : text; };
    EXPECT_EQ(transcript.paragraphs()[0].text, "Hallo there.");
    EXPECT_EQ(transcript.cues()[0].lines, "Hallo there.");
}

TEST(Transcript, LineBreaksInWordsAndNamesBecomeBlanks) {
    struct Row {
        const char* name;
        std::string word;
        std::string shown;
    } rows[] = {
        {"LF", "one\ntwo", "one two"},
        {"CR LF", "one\r\ntwo", "one two"},
        {"CR", "one\rtwo", "one two"},
        {"VT and FF", "one\vtwo\fthree", "one two three"},
        {"NEL, LS, PS", "one\u0085two\u2028three\u2029four", "one two three four"},
        {"blank line", "one\n\ntwo", "one  two"},
        {"other characters stay", "caf\u00e9\u2027\u00a0x", "caf\u00e9\u2027\u00a0x"},
    };
    for (const auto& row : rows) {
        Transcript transcript;
        // The pause of 0.1 s keeps both words in one paragraph and one cue, so index 0 holds the
        // whole text. Each result also fits one line, so wrapping adds no line feed that could be
        // mistaken for a surviving break.
        transcript.words = {{"Hello", 0.0, 0.4, {}}, {row.word, 0.5, 0.9, {}}};
        EXPECT_EQ(transcript.paragraphs()[0].text, "Hello " + row.shown) << row.name;
        EXPECT_EQ(transcript.cues()[0].lines, "Hello " + row.shown) << row.name;
    }

    // A word cannot forge a cue or a Markdown block; nor can the recording's name or fixText.
    Transcript forged;
    forged.source = "/recordings/talk\n\n# Injected.m4a";
    // After the replacement the text has 40 characters, under the cue line width of 42. It is
    // therefore not wrapped, and the two blanks left by the empty line remain in the expected
    // output.
    forged.words = {{"Hi.\n\n2\n00:00:05,000 --> 00:00:06,000\nbad", 0.0, 0.5, {}}};
    EXPECT_EQ(forged.render(TranscriptFormat::srt),
              "1\n00:00:00,000 --> 00:00:00,700\nHi.  2 00:00:05,000 --> 00:00:06,000 bad\n");
    forged.words = {{"Hi.", 0.0, 0.5, {}}};
    // Adds line breaks after the words are joined, so the test passes only if they are removed
    // from the corrected text and not just from the words.
    forged.fixText = [](const std::string& text) { return text + "\n\n```"; };
    EXPECT_EQ(forged.render(TranscriptFormat::markdown), "# talk  # Injected\n\n`00:00`\n\nHi.  ```\n\n");
}

TEST(TranscriptFormat, NamesExtensionsAndTitles) {
    EXPECT_EQ(transcriptFormatFromRawValue("srt"), TranscriptFormat::srt);
    // "txt" is a file extension shared by two formats, not the name of one, and the comparison is
    // case-sensitive.
    for (const char* other : {"SRT", "txt", "", "Text"}) EXPECT_FALSE(transcriptFormatFromRawValue(other)) << other;
    EXPECT_EQ(transcriptFormatNames("|"), "text|timestamped|markdown|srt|vtt");
    EXPECT_EQ(fileExtension(TranscriptFormat::timestamped), "txt");
    EXPECT_EQ(fileExtension(TranscriptFormat::markdown), "md");
    EXPECT_EQ(title(TranscriptFormat::vtt), "Subtitles (WebVTT)");
}

// ffprobe's packet times for the transcript's subtitles in `format`, one line each; fails the test
// on any complaint.
std::string probedPackets(const audiofixtures::TemporaryFolder& folder, const Transcript& transcript,
                          TranscriptFormat format) {
    const auto path = folder / ("talk." + std::string(fileExtension(format)));
    foundation::writeFileAtomically(path, transcript.render(format));
    auto result = foundation::runProcess({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time", "-of",
                                          "csv=p=0", path.string()});
    // Does not stop on failure: the fatal assertions return without a value and cannot be used in
    // a function that returns a string.
    EXPECT_TRUE(result.succeeded()) << result.standardError;
    // At this log level ffprobe prints only errors, so any output here is a complaint about the
    // file, even if the exit status reports success.
    EXPECT_EQ(result.standardError, "") << rawValue(format);
    return result.standardOutput;
}

// Counts line feeds, so a last line without one would not be included.
size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

// The subtitle files must load in a real player's demuxer: ffprobe reads each without a complaint
// and finds one packet per cue.
TEST(Transcript, FfmpegReadsTheSubtitleFiles) {
    audiofixtures::TemporaryFolder folder;
    Transcript transcript = interview();
    std::vector<std::string> long20;
    // Every seventh word ends a sentence, which gives the cues sentence ends to break at as well
    // as the length limits.
    for (int i = 0; i < 40; ++i) long20.push_back(i % 7 == 6 ? "stop." : "word");
    // The words start at 5.0 s, after the interview's last word ends at 3.4, so the combined list
    // stays in time order. The loop variable is a copy, so the speaker must be set before it is
    // added.
    for (auto word : evenlySpaced(long20, 0.05, 5.0)) {
        word.speaker = 1 + (word.start > 8 ? 1 : 0);
        transcript.words.push_back(word);
    }
    const size_t cueCount = transcript.cues().size();
    // The interview alone gives two cues; this makes sure the added words produced more before the
    // packets are counted.
    ASSERT_GT(cueCount, 3u);
    for (auto format : {TranscriptFormat::srt, TranscriptFormat::vtt}) {
        const std::string packets = probedPackets(folder, transcript, format);
        EXPECT_EQ(lineCount(packets), cueCount) << rawValue(format) << "\n" << packets;
        EXPECT_EQ(packets.substr(0, packets.find('\n')), "0.000000") << rawValue(format);
    }
}

// Times before the start or past the clock's end, and words holding line breaks, still make one
// well-formed cue each.
TEST(Transcript, FfmpegReadsSubtitlesOfOddTimesAndWords) {
    audiofixtures::TemporaryFolder folder;
    Transcript transcript;
    // The pauses between these words all exceed 0.8 s, so each becomes its own cue. "early" starts
    // and ends below zero and shows as 0 at both ends, while both ends of "late" are held at
    // 99:59:59.999.
    transcript.words = {{"early", -2.5, -2.0, {}},
                        {"Hi.\n\n7\n00:00:05,000 --> 00:00:06,000\nforged", 3.0, 3.5, {}},
                        {"WEBVTT\r\n\r\nNOTE", 10.0, 10.5, {}},
                        {"late", 1e12, 1e12 + 1, {}}};
    ASSERT_EQ(transcript.cues().size(), 4u);
    for (auto format : {TranscriptFormat::srt, TranscriptFormat::vtt}) {
        const std::string packets = probedPackets(folder, transcript, format);
        // Comparing the whole output checks the number of cues and each start time at once: a
        // forged cue from the second word would add a packet at 5 seconds.
        EXPECT_EQ(packets, "0.000000\n3.000000\n10.000000\n359999.999000\n") << rawValue(format);
    }
}


// The bytes of ffprobe's hex dump of one packet ("00000000: 3c76 2053 ...  <v S").
std::string hexDumpBytes(const std::string& dump) {
    std::string bytes;
    size_t lineStart = 0;
    while (lineStart < dump.size()) {
        size_t lineEnd = dump.find('\n', lineStart);
        // The dump's last line may lack a line feed; it then runs to the end of the text.
        if (lineEnd == std::string::npos) lineEnd = dump.size();
        const std::string line = dump.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t colon = line.find(": ");
        // Lines without an offset column, such as empty ones, carry no bytes.
        if (colon == std::string::npos) continue;
        // Eight groups of four hex digits at most, each followed by a blank; then the text column.
        const std::string hex = line.substr(colon + 2, 40);
        std::string digits;
        // The blanks between groups are dropped here. The text column had to be cut off first,
        // since letters such as "b" in it would pass as hex digits.
        for (char c : hex)
            if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
        // Two digits make one byte: "3c76" gives "<" and "v".
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            bytes += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

// A cue's text as a WebVTT reader shows it: without the voice tag, the escapes undone.
std::string cueText(std::string payload) {
    // The first ">" closes the voice tag, because any ">" in the cue's own text was written as an
    // escape.
    if (payload.starts_with("<v ")) payload.erase(0, payload.find('>') + 1);
    std::string text;
    for (size_t i = 0; i < payload.size();) {
        bool replaced = false;
        // Each escape is undone once and the result is not scanned again. The word "&amp;" is
        // written as "&amp;amp;": the first five characters become "&", the rest is copied, and
        // the original word comes back.
        for (auto [escape, character] : {std::pair{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}})
            if (payload.compare(i, std::strlen(escape), escape) == 0) {
                text += character;
                i += std::strlen(escape);
                replaced = true;
                break;
            }
        if (!replaced) text += payload[i++];
    }
    return text;
}

// Words that hold what a cue may not ("-->" ends a cue's text, "<" opens a tag, "&" an escape)
// come back whole from ffprobe, one packet per cue.
TEST(Transcript, WebVttCuesKeepWordsThatHoldMarkup) {
    audiofixtures::TemporaryFolder folder;
    Transcript transcript;
    transcript.speakerCount = 2;
    // Pauses of 2.5 s give each word a cue of its own, so a failure points at one kind of markup.
    // The fourth word already looks like an escape and must not come back as a bare "&".
    transcript.words = {{"a-->b", 0.0, 0.5, 1}, {"<b>bold</b>", 3.0, 3.5, 2}, {"Q&A", 6.0, 6.5, 1},
                        {"&amp;", 9.0, 9.5, 2},  {"x --> y", 12.0, 12.5, 1}};
    const auto cues = transcript.cues();
    ASSERT_EQ(cues.size(), 5u);
    const auto path = folder / "talk.vtt";
    foundation::writeFileAtomically(path, transcript.render(TranscriptFormat::vtt));
    // Asks for the packet data too, which ffprobe puts into the JSON as a hex dump; hence the
    // decoding below.
    auto result = foundation::runProcess({"ffprobe", "-v", "error", "-show_entries", "packet=pts_time:packet=data",
                                          "-show_data", "-of", "json", path.string()});
    ASSERT_TRUE(result.succeeded()) << result.standardError;
    EXPECT_EQ(result.standardError, "");
    const auto packets = nlohmann::json::parse(result.standardOutput).at("packets");
    // Stops here if the counts differ, since the loop indexes the packets by cue number.
    ASSERT_EQ(packets.size(), cues.size()) << result.standardOutput;
    // The cue's lines hold the text before escaping, so equality shows that escaping and reading
    // back lose nothing.
    for (size_t i = 0; i < cues.size(); ++i)
        EXPECT_EQ(cueText(hexDumpBytes(packets[i].at("data").get<std::string>())), cues[i].lines) << i;
}

}  // namespace
}  // namespace quendra
