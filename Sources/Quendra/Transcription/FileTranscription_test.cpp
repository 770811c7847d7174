/*
 * Checks file transcription at two levels: the helpers and the sound conversion run for real on
 * media generated in throwaway folders, while the full transcribe flow runs with scripted engines,
 * so no speech or speaker model is loaded or downloaded. A shared script object feeds the engines
 * fixed tokens and speaker turns and records what was asked of them, and the tests compare that
 * record with the reported stages and the finished transcript. The full-flow tests also point
 * TMPDIR at a private folder, which must be empty again after a run that succeeds, fails or is
 * cancelled. The tests that need video call ffmpeg to make it.
 */
#include "Sources/Quendra/Transcription/FileTranscription.hpp"

#include "Platform/AVFoundation/AVAudioFile.hpp"
#include "Platform/AVFoundation/AVAudioPCMBuffer.hpp"
#include "Platform/AVFoundation/testdata/AudioFixtures.hpp"
#include "Platform/Foundation/Cancellation.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/ASRResult.hpp"
#include "Velomir/Diarization/DiarizationResult.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace quendra::FileTranscription {
namespace {

using audiofixtures::TemporaryFolder;
using Word = Transcript::Word;

// Points the temporary folder into a private one, so a test sees every file a transcription
// leaves behind.
class PrivateTemporaryFolder {
public:
    // folder_ is constructed before this body runs, so the private folder itself is placed without
    // the changed TMPDIR.
    PrivateTemporaryFolder() {
        const char* old = std::getenv("TMPDIR");
        // Copied into a string because the pointer from getenv may stop being valid once setenv
        // changes the variable.
        if (old) saved_ = old;
        ::setenv("TMPDIR", folder_.path().c_str(), 1);
    }
    // The body runs before folder_ is destroyed, so TMPDIR stops naming the folder before the
    // folder object goes.
    ~PrivateTemporaryFolder() {
        if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }
    size_t entryCount() const { return folder_.entryCount(); }

private:
    TemporaryFolder folder_;
    // Empty means TMPDIR was not set at all, which the destructor restores with unsetenv; that
    // differs from a variable set to an empty string.
    std::optional<std::string> saved_;
};

// Returns the first channel only, which is the whole sound for the mono files read here; callers
// check `channels` for that. The rate and channel count come back through the reference
// parameters.
std::vector<float> readAll(const std::filesystem::path& path, double& sampleRate, uint32_t& channels) {
    avfoundation::AVAudioFile file(path);
    sampleRate = file.processingFormat().sampleRate();
    channels = file.processingFormat().channelCount();
    auto buffer = avfoundation::AVAudioPCMBuffer::make(file.processingFormat(), 1 << 16);
    std::vector<float> samples;
    for (;;) {
        file.read(*buffer, buffer->frameCapacity());
        // A read that leaves the buffer empty marks the end of the file. A buffer holds 65536
        // frames, so longer files take several passes and each pass appends just the frames it
        // got.
        if (buffer->frameLength() == 0) break;
        samples.insert(samples.end(), buffer->floatChannelData()[0], buffer->floatChannelData()[0] + buffer->frameLength());
    }
    return samples;
}

// Largest absolute sample in [from, to). `to` is clamped to the sample count, and an empty range
// gives 0.
float peak(const std::vector<float>& samples, size_t from, size_t to) {
    float level = 0;
    for (size_t i = from; i < std::min(to, samples.size()); ++i) level = std::max(level, std::abs(samples[i]));
    return level;
}

// The texts are compared whole because users see them. The two `unreadable` cases differ in the
// extension: "mkv" appears as ".mkv file", while an empty extension leaves plain "file" with no
// stray dot.
TEST(FileTranscription, StageLabelsAndFailureTexts) {
    EXPECT_EQ(label(Stage::reading), "Reading the audio\u2026");
    EXPECT_EQ(label(Stage::speakers), "Telling speakers apart\u2026");
    EXPECT_EQ(label(Stage::done), "Done");
    EXPECT_STREQ(Failure::noAudio().what(), "This file has no sound to transcribe.");
    EXPECT_STREQ(Failure::empty().what(), "This file is empty (0 bytes), so it has no sound to transcribe.");
    EXPECT_STREQ(Failure::notMedia().what(),
                 "This file isn\u2019t audio or video: its contents are in no audio or video format. Convert it to "
                 "WAV or M4A (for example with `ffmpeg -i input output.wav`) and try again.");
    EXPECT_STREQ(Failure::unreadable("mkv").what(),
                 "The sound in this .mkv file is in a format that can\u2019t be decoded here. Convert it to WAV or "
                 "M4A (for example with `ffmpeg -i input output.wav`) and try again.");
    EXPECT_STREQ(Failure::unreadable("").what(),
                 "The sound in this file is in a format that can\u2019t be decoded here. Convert it to WAV or M4A "
                 "(for example with `ffmpeg -i input output.wav`) and try again.");
}

// The rows cover a trailing slash on a folder that need not exist, a plain file path kept even
// when its extension differs from the format's, and an existing folder named without a slash.
// "talk.final.mp4" loses only its last extension, giving "talk.final.txt".
TEST(FileTranscription, OutputURL) {
    TemporaryFolder folder;
    std::filesystem::create_directories(folder / "existing");
    const std::string existing = (folder / "existing").string();
    const char* home = std::getenv("HOME");
    struct Row {
        std::string path;
        std::string input;
        TranscriptFormat format;
        std::string expected;
    } rows[] = {
        {"/tmp/out/", "/tmp/talks/meeting.m4a", TranscriptFormat::markdown, "/tmp/out/meeting.md"},
        {"/tmp/out/notes.txt", "/tmp/talks/meeting.m4a", TranscriptFormat::srt, "/tmp/out/notes.txt"},
        {existing, "/a/talk.final.mp4", TranscriptFormat::timestamped, existing + "/talk.final.txt"},
        {existing + "/new.vtt", "/a/talk.mp4", TranscriptFormat::text, existing + "/new.vtt"},
        {"~/subs/", "/a/talk.wav", TranscriptFormat::vtt, std::string(home ? home : "") + "/subs/talk.vtt"},
    };
    for (const auto& row : rows) EXPECT_EQ(outputURL(row.path, row.input, row.format), row.expected) << row.path;
    // A relative path comes back absolute, resolved against the current directory.
    EXPECT_EQ(outputURL("notes.txt", "/a/b.wav", TranscriptFormat::text), std::filesystem::current_path() / "notes.txt");
}

velomir::TimedSpeakerSegment segment(const char* speaker, float start, float end) {
    velomir::TimedSpeakerSegment result;
    result.speakerId = speaker;
    result.startTimeSeconds = start;
    result.endTimeSeconds = end;
    return result;
}

// The words lie at 0.2–0.6, 1.0–1.4 and 2.0–2.4 s. In the third row "two" overlaps nothing: it
// starts 0.5 s after A ends and ends 0.2 s before B starts, so it goes to B. In the last row B
// wins no word, so the count is 1 although two speakers have segments.
TEST(FileTranscription, AssignSpeakers) {
    struct Row {
        const char* name;
        std::vector<velomir::TimedSpeakerSegment> segments;
        std::vector<std::optional<int>> speakers;
        int count;
    } rows[] = {
        {"no segments leave the words alone", {}, {std::nullopt, std::nullopt, std::nullopt}, 0},
        {"numbered by first appearance", {segment("S2", 0, 1.5), segment("S1", 1.5, 4)}, {1, 1, 2}, 2},
        {"a word between segments takes the nearer", {segment("A", 0, 0.5), segment("B", 1.6, 4)}, {1, 2, 2}, 2},
        {"equal overlap takes the first listed", {segment("A", 0, 2.2), segment("B", 2.2, 4)}, {1, 1, 1}, 1},
    };
    for (const auto& row : rows) {
        // Built anew for each row, since assignSpeakers writes the speaker numbers into the words
        // it is given.
        std::vector<Word> words = {{"one", 0.2, 0.6, {}}, {"two", 1.0, 1.4, {}}, {"three", 2.0, 2.4, {}}};
        EXPECT_EQ(assignSpeakers(words, row.segments), row.count) << row.name;
        std::vector<std::optional<int>> speakers;
        for (const auto& word : words) speakers.push_back(word.speaker);
        EXPECT_EQ(speakers, row.speakers) << row.name;
    }
}

// Covers resampling from 44.1 kHz, the mix of two channels, the progress reports and the file's
// permissions in one conversion.
TEST(FileTranscription, ConvertWritesAPrivateSixteenKilohertzMonoFile) {
    TemporaryFolder folder;
    const auto input = folder / "talk.wav";
    audiofixtures::writeToneWAV(input, 44100, {440, 440}, 2.5);
    const auto output = folder / "samples.caf";
    std::vector<double> fractions;
    const double seconds = convert(input, output, [&](double fraction) { fractions.push_back(fraction); });
    EXPECT_NEAR(seconds, 2.5, 0.01);
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    // Fractions may repeat but must not go back; together with the check above, the last one is
    // exactly 1.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));

    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    double rate = 0;
    uint32_t channels = 0;
    auto samples = readAll(output, rate, channels);
    EXPECT_EQ(rate, 16000);
    EXPECT_EQ(channels, 1u);
    // The returned seconds must describe what was written: 2.5 s at 16 kHz is 40000 samples, with
    // one sample of slack for rounding.
    EXPECT_NEAR(double(samples.size()), seconds * 16000, 1);
    EXPECT_NEAR(audiofixtures::dominantFrequency(samples, 16000), 440, 2);
    // Skipping 1000 samples (62.5 ms) at each end keeps the edges of the sound out of the
    // measurement. Adding the channels instead of averaging them would give about 1.0 here.
    EXPECT_NEAR(peak(samples, 1000, samples.size() - 1000), 0.5, 0.02);  // the average of two equal channels

    // An existing file is never written over.
    EXPECT_THROW(convert(input, output, {}), foundation::Error);
}

// Sound that is already 16 kHz mono float passes unchanged, sample for sample.
TEST(FileTranscription, ConvertKeepsSixteenKilohertzMonoExactly) {
    TemporaryFolder folder;
    // 48077 samples: the odd count leaves a partial last block for any even block size, so a
    // dropped or padded tail shows up.
    std::vector<float> samples(16000 * 3 + 77);
    // Values run from -1 to 1 in steps of 0.001 and jump between neighbours (-1, 0.916, 0.831,
    // ...), so filtering, rescaling or a shift by one sample would break the exact comparison.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = float((i * 7919) % 2001) / 1000.0f - 1.0f;
    const auto input = folder / "exact.wav";
    avfoundation::WAVFileWriter writer(input, 16000, 1, avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
    const auto output = folder / "exact.caf";
    EXPECT_DOUBLE_EQ(convert(input, output, {}), double(samples.size()) / 16000);
    double rate = 0;
    uint32_t channels = 0;
    EXPECT_EQ(readAll(output, rate, channels), samples);
}

// Tracks of different rates and lengths must be added together, with the result as long as the
// longer one. Averaging the tracks would keep the peak at or below 1/8 and fail the 0.17 check.
TEST(FileTranscription, ConvertMixesEveryAudioTrackOfAVideo) {
    TemporaryFolder folder;
    const auto video = folder / "two-tracks.mp4";
    // Track one plays 500 Hz for 2 s, track two 1.5 kHz for 1 s only.
    audiofixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=2", "-f", "lavfi", "-i",
                              "sine=frequency=500:sample_rate=48000:duration=2", "-f", "lavfi", "-i",
                              "sine=frequency=1500:sample_rate=22050:duration=1", "-map", "0", "-map", "1", "-map",
                              "2", "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-c:a", "aac", video.string()});
    const auto output = folder / "mixed.caf";
    const double seconds = convert(video, output, {});
    // The tolerance is wide because AAC codes sound in whole frames, so the decoded length need
    // not be exactly 2 s.
    EXPECT_NEAR(seconds, 2.0, 0.1);
    double rate = 0;
    uint32_t channels = 0;
    auto samples = readAll(output, rate, channels);
    // Both tracks sound in the first second, so the mix rises above one sine's level (1/8); the
    // second second holds the longer track alone.
    EXPECT_GT(peak(samples, 4000, 12000), 0.17f);
    EXPECT_LT(peak(samples, 20000, 30000), 0.14f);
    // Samples 20000 to 30000 are 1.25 to 1.875 s, after the short track has ended. A length within
    // the tolerance above means at least 30400 samples, so the slice fits.
    const std::vector<float> secondHalf(samples.begin() + 20000, samples.begin() + 30000);
    EXPECT_NEAR(audiofixtures::dominantFrequency(secondHalf, 16000), 500, 5);
    const std::vector<float> firstHalf(samples.begin() + 4000, samples.begin() + 12000);
    EXPECT_GT(audiofixtures::dominantFrequency(firstHalf, 16000), 550);  // the 1.5 kHz track adds crossings
}

// Each input must fail with its own kind, told apart here by the message. A file that is missing
// altogether gives the platform's error instead of a Failure.
TEST(FileTranscription, ConvertFailures) {
    TemporaryFolder folder;
    const auto silentVideo = folder / "picture.mp4";
    audiofixtures::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1", "-pix_fmt", "yuv420p",
                              "-c:v", "mpeg4", silentVideo.string()});
    // A WAV file with no frames still has bytes, so it counts as media without sound and not as an
    // empty file.
    const auto emptyWAV = folder / "empty.wav";
    audiofixtures::writeToneWAV(emptyWAV, 16000, {440}, 0);
    // The contents decide, not the name: the bytes match no media format, so the expected failure
    // is notMedia rather than unreadable with "mkv".
    const auto junk = folder / "talk.MKV";
    foundation::writeFileAtomically(junk, std::string(4096, '\x01'));
    const auto empty = folder / "empty.mp3";
    foundation::writeFileAtomically(empty, std::string());
    struct Row {
        std::filesystem::path input;
        std::string message;
    } rows[] = {
        {silentVideo, "This file has no sound to transcribe."},
        {emptyWAV, "This file has no sound to transcribe."},
        {junk, "This file isn\u2019t audio or video: its contents are in no audio or video format. Convert it to "
               "WAV or M4A (for example with `ffmpeg -i input output.wav`) and try again."},
        {empty, "This file is empty (0 bytes), so it has no sound to transcribe."},
    };
    for (const auto& row : rows) {
        // Each row gets its own output name, because convert refuses to write to a file that
        // already exists.
        const auto output = folder / ("out-" + row.input.filename().string() + ".caf");
        try {
            convert(row.input, output, {});
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by leaving it.
            ADD_FAILURE() << row.input << " converted";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), row.message) << row.input;
        }
    }
    EXPECT_THROW(convert(folder / "missing.wav", folder / "x.caf", {}), foundation::Error);
}

// Scripted engines: a recognizer that yields fixed tokens and a labeller with fixed turns, each
// recording what was asked of it.
struct Script {
    std::vector<velomir::TokenTiming> tokens;
    std::vector<velomir::TimedSpeakerSegment> segments;
    // Runs between the two progress reports of the scripted recognizer. The default does nothing,
    // so it can be called without a check; tests replace it to throw or to cancel halfway.
    std::function<void()> duringRecognition = [] {};
    // A quarter done, 100 of 400 bytes; the details test looks for these byte counts as "100/400".
    velomir::DownloadProgress download{0.25, velomir::DownloadPhase::downloading(1, 4), 100, 400};
    bool labellerUsed = false;
    std::vector<std::filesystem::path> filesSeen;
};

// The engines keep a reference to `script`, so it must outlive them, while the dictionary is
// copied into its lambda.
Engines scriptedEngines(Script& script, std::vector<DictionaryEntry> dictionary = {}) {
    struct Recognizer : FileRecognizer {
        Script& script;
        explicit Recognizer(Script& s) : script(s) {}
        void prepare(const ModelDownloadObserver& download) override {
            // The observer may be empty, and calling an empty std::function throws.
            if (download) download("speech model (scripted)", script.download);
        }
        std::vector<velomir::TokenTiming> recognize(const std::filesystem::path& samples,
                                                    const std::function<void(double)>& progress) override {
            script.filesSeen.push_back(samples);
            // Called without a check, so transcribe has to pass a working callback even when its
            // own caller gave an empty Progress, as the cancellation test does.
            progress(0.5);
            script.duringRecognition();
            progress(1.0);
            return script.tokens;
        }
    };
    struct Labeller : SpeakerLabeller {
        Script& script;
        explicit Labeller(Script& s) : script(s) {}
        void prepare(const ModelDownloadObserver& download) override {
            script.labellerUsed = true;
            if (download) download("speaker models (scripted)", script.download);
        }
        std::vector<velomir::TimedSpeakerSegment> segments(const std::filesystem::path&,
                                                           const std::function<void(int, int)>& progress) override {
            // A total of 0 is reported on purpose: the stage test expects fraction 0 for it, where
            // a plain 0/0 would give NaN, which equals nothing.
            progress(0, 0);
            progress(1, 2);
            return script.segments;
        }
    };
    return {[&script] { return std::make_unique<Recognizer>(script); },
            [&script] { return std::make_unique<Labeller>(script); }, [dictionary] { return dictionary; }};
}

velomir::TokenTiming token(const char* text, double start, double end) {
    velomir::TokenTiming result;
    result.token = text;
    result.startTime = start;
    result.endTime = end;
    return result;
}

// Provides one second of real sound for the real conversion, plus a script whose tokens form two
// words by two speakers.
class TranscribeWithScriptedEngines : public ::testing::Test {
protected:
    TranscribeWithScriptedEngines() {
        audiofixtures::writeToneWAV(input, 16000, {300}, 1.0);
        script.tokens = {token("\u2581Hello", 0.1, 0.3), token("\u2581quen", 0.4, 0.5), token("dra.", 0.5, 0.7)};
        script.segments = {segment("S7", 0, 0.35), segment("S3", 0.35, 1)};
    }
    // Declared before `input`, which is built from it, and before `temporary`, so the test sound
    // is placed before TMPDIR changes and is not counted among the leftovers.
    TemporaryFolder inputs;
    std::filesystem::path input = inputs / "talk.wav";
    PrivateTemporaryFolder temporary;
    Script script;
};

TEST_F(TranscribeWithScriptedEngines, ReportsStagesAndBuildsTheTranscript) {
    DictionaryEntry entry;
    entry.term = "Howdy";
    entry.soundsLike = "hello";
    std::vector<DictionaryEntry> dictionary = {entry};
    std::vector<std::pair<Stage, double>> reports;
    auto transcript = transcribe(input, true, [&](Stage stage, double fraction) { reports.emplace_back(stage, fraction); },
                                 scriptedEngines(script, dictionary));
    // Emptied before the transcript is rendered, so the "Howdy" expected below cannot come from
    // this vector.
    dictionary.clear();

    // The first speakers entry marks the start of the stage; the next two come from the labeller's
    // counts, (0, 0) as 0 and (1, 2) as 0.5.
    const std::vector<std::pair<Stage, double>> expectedTail = {
        {Stage::preparing, 0}, {Stage::transcribing, 0}, {Stage::transcribing, 0.5}, {Stage::transcribing, 1.0},
        {Stage::speakers, 0},  {Stage::speakers, 0},     {Stage::speakers, 0.5},    {Stage::done, 1}};
    // The number of reading reports depends on the conversion, so only the first report and the
    // tail are fixed. This must be an ASSERT: the iterator arithmetic below needs at least as many
    // reports as the tail has.
    ASSERT_GT(reports.size(), expectedTail.size());
    EXPECT_EQ(reports.front(), std::make_pair(Stage::reading, 0.0));
    EXPECT_EQ(std::vector(reports.end() - std::ptrdiff_t(expectedTail.size()), reports.end()), expectedTail);

    EXPECT_EQ(transcript.source, input);
    EXPECT_NEAR(transcript.duration, 1.0, 0.01);
    EXPECT_GE(transcript.processingTime, 0.0);
    ASSERT_EQ(transcript.words.size(), 2u);
    // The word keeps its lower case and spans both of its tokens; the capital in "Quendra."
    // appears only in the rendered text. Speaker 2 is S3, whose turn from 0.35 s covers the word,
    // while S7 speaks first and is 1.
    EXPECT_EQ(transcript.words[1], (Word{"quendra.", 0.4, 0.7, 2}));
    EXPECT_EQ(transcript.speakerCount, 2);
    EXPECT_EQ(transcript.render(TranscriptFormat::text), "Speaker 1: Howdy\n\nSpeaker 2: Quendra.\n");
    ASSERT_EQ(script.filesSeen.size(), 1u);
    EXPECT_EQ(script.filesSeen[0].extension(), ".caf");
    // The recognizer was given a .caf file, and nothing of it may remain in the temporary folder
    // after success.
    EXPECT_EQ(temporary.entryCount(), 0u);
}

// The details come from the work itself: the seconds the conversion wrote, before the model is
// prepared, and the recognizer's and the speaker labeller's own download reports.
TEST_F(TranscribeWithScriptedEngines, DetailsCarryTheAudioLengthAndTheModelDownload) {
    std::vector<std::string> events;
    ProgressDetails details;
    details.audioRead = [&](double seconds) { events.push_back("audio " + foundation::fixedDecimal(seconds, 2)); };
    details.download = [&](const std::string& name, const velomir::DownloadProgress& progress) {
        events.push_back(name + " " + std::to_string(progress.completedBytes) + "/" + std::to_string(progress.totalBytes));
    };
    transcribe(
        input, false, [&](Stage stage, double) { if (stage == Stage::preparing) events.push_back("preparing"); },
        scriptedEngines(script), details);
    EXPECT_EQ(events, (std::vector<std::string>{"audio 1.00", "preparing", "speech model (scripted) 100/400"}));

    // With speakers, the speaker models' download too, once the speakers' stage has begun.
    events.clear();
    transcribe(
        input, true, [&](Stage stage, double) { if (stage == Stage::speakers) events.push_back("speakers"); },
        scriptedEngines(script), details);
    // Expected order: the audio length, the speech model's download, "speakers", the speaker
    // models' download. Later progress within the speakers stage adds further "speakers" entries,
    // hence a minimum and not an exact count.
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events[3], "speaker models (scripted) 100/400");
    EXPECT_EQ(events[2], "speakers");
}

// Without words there is nobody to label, so even with speakers requested the labeller is not
// prepared, which would otherwise download its models for nothing.
TEST_F(TranscribeWithScriptedEngines, NoWordsSkipTheSpeakers) {
    script.tokens.clear();
    std::vector<Stage> stages;
    auto transcript = transcribe(input, true, [&](Stage stage, double) { stages.push_back(stage); }, scriptedEngines(script));
    EXPECT_TRUE(transcript.words.empty());
    EXPECT_EQ(transcript.speakerCount, 0);
    EXPECT_FALSE(script.labellerUsed);
    EXPECT_EQ(std::count(stages.begin(), stages.end(), Stage::speakers), 0);
}

TEST_F(TranscribeWithScriptedEngines, EveryWayOutRemovesTheTemporaryFile) {
    struct Row {
        const char* name;
        std::function<void()> duringRecognition;
        bool expectCancellation;
    } rows[] = {
        {"recognition fails", [] { throw std::runtime_error("model failure"); }, false},
        {"cancelled", [] { foundation::CancellationToken::current().cancel(); }, true},
    };
    for (const auto& row : rows) {
        script.duringRecognition = row.duringRecognition;
        // A new token for each row keeps one row's cancellation from reaching the next; the scope
        // makes it the current token that the cancelling row looks up.
        foundation::CancellationToken token;
        foundation::CancellationScope scope(token);
        // EXPECT_THROW needs the exception type written in the source, so the expected type cannot
        // be a field of the row. In the cancelled row the scripted recognizer does not check the
        // token itself, so the error has to come from transcribe's side.
        if (row.expectCancellation)
            EXPECT_THROW(transcribe(input, false, {}, scriptedEngines(script)), foundation::CancellationError) << row.name;
        else
            EXPECT_THROW(transcribe(input, false, {}, scriptedEngines(script)), std::runtime_error) << row.name;
        EXPECT_EQ(temporary.entryCount(), 0u) << row.name;
    }
    // Here the failure comes before recognition, while the input is being read, and must leave
    // nothing behind either.
    EXPECT_THROW(transcribe(inputs / "missing.wav", false, {}, scriptedEngines(script)), foundation::Error);
    EXPECT_EQ(temporary.entryCount(), 0u);
}

}  // namespace
}  // namespace quendra::FileTranscription
