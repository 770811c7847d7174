/*
 * Turns fixed scripts of words, tones and voices into 16 kHz sample vectors and writes them as WAV
 * files. A named recording is a row of one table: it is looked up by name, its length is checked
 * against the row's limits, its generator makes the samples and writeSamples puts them on disk.
 * Two further writers take their script as text, parse it in full and end in the same
 * writeSamples, so a bad script throws before a file is opened. The generators hold no state
 * between calls; the table is built once, on first use.
 */
#include "tools/mlbundle/ScriptedRecordings.hpp"

#include "Platform/AVFoundation/WAVFileWriter.hpp"
#include "Platform/Foundation/FixedDecimal.hpp"
#include "Velomir/ASR/Parakeet/testdata/ScriptedRecognizerSet.hpp"
#include "tools/mlbundle/CanaryBundles.hpp"
#include "tools/mlbundle/CohereBundles.hpp"
#include "tools/mlbundle/CtcBundles.hpp"
#include "tools/mlbundle/DiarizerBundles.hpp"
#include "tools/mlbundle/EouBundles.hpp"
#include "tools/mlbundle/NemotronBundles.hpp"
#include "tools/mlbundle/NemotronMultilingualBundles.hpp"
#include "tools/mlbundle/ParaformerBundles.hpp"
#include "tools/mlbundle/SenseVoiceBundles.hpp"
#include "tools/mlbundle/UnifiedBundles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>

namespace mlbundle {
namespace {

using velomir::testing::Slot;

// Rounds instead of truncating, since a product such as 2.4 * 16000 may come out a hair below the
// whole number and would lose a sample. The generators size their tracks with this one function,
// so tracks that are mixed sample by sample agree in length.
std::size_t recordingSampleCount(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kScriptedRecordingRate)); }

// "Hello world again." in the recognizer set's script, the last token in frame 41 (3.36 s),
// said in the diarizer set's two voices: voice A to 2.4 s ("Hello world"), voice B to 5 s
// ("again."), voice A again for the rest. The recognizer hears only the first samples of each
// frame (the script's token and duration slots); the voices fill the rest of every frame.
std::vector<float> talkSamples(double seconds) {
    const auto count = recordingSampleCount(seconds);
    const auto scripted = velomir::testing::scriptedSamples(
        count, {{10, Slot::hel}, {11, Slot::lo}, {14, Slot::world}, {40, Slot::again}, {41, Slot::fullStop}});
    // Each later turn exists only if the recording reaches it, so no turn of zero or negative
    // length is made: 8 s gives 2.4, 2.6 and 3 s, while 3.4 s gives 2.4 and 1 s and no third turn.
    std::vector<VoiceTurn> turns = {{0, std::min(seconds, 2.4)}};
    if (seconds > 2.4) turns.push_back({1, std::min(seconds, 5.0) - 2.4});
    if (seconds > 5.0) turns.push_back({0, seconds - 5.0});
    const auto voices = twoVoiceRecording(DiarizerBundles{}, turns);
    const auto layout = velomir::testing::scriptedLayout();
    // The script's slots take one sample each at the start of a frame: the vocabulary, one more,
    // then the duration bins. Voice samples must stay out of this stretch, or the recognizer would
    // read them as script.
    const auto heard = static_cast<std::size_t>(layout.vocabularySize + 1 + layout.durationBins);
    const auto frame = static_cast<std::size_t>(layout.frameSamples);
    std::vector<float> samples(count);
    // The voices' length comes from summed turn lengths, not from count, so it may differ by
    // rounding; samples past its end are zero instead of being read out of bounds.
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = i % frame < heard ? scripted[i] : (i < voices.size() ? voices[i] : 0.0f);
    return samples;
}

// "Hello world again." in the dictation set's tones, then silence to the length asked for.
std::vector<float> dictationWords() {
    return velomir::testing::scriptedToneSamples({Slot::hel, Slot::lo, Slot::world, Slot::again, Slot::fullStop});
}
std::vector<float> dictationSamples(double seconds) {
    auto samples = dictationWords();
    // The larger of the two sizes wins, so a short request pads nothing and the words are never
    // cut.
    samples.resize(std::max(samples.size(), recordingSampleCount(seconds)), 0.0f);
    return samples;
}

std::vector<float> eouSamples(double seconds) {
    return eouScriptedAudio(eouRecordingScript(), recordingSampleCount(seconds));
}

// The script is fixed and only the sample count varies. The table lets this recording be as short
// as 1 s though its words run to 19.28 s, so a short one holds just the first words.
std::vector<float> canarySamples(double seconds) {
    return canaryScriptedAudio(canaryRecordingScript(), recordingSampleCount(seconds));
}
std::vector<float> cohereSamples(double seconds) {
    return cohereScriptedAudio(cohereRecordingScript(), recordingSampleCount(seconds));
}
std::vector<float> paraformerSamples(double seconds) {
    return paraformerScriptedAudio(paraformerRecordingScript(), recordingSampleCount(seconds));
}
std::vector<float> senseVoiceSamples(double seconds) {
    return senseVoiceScriptedAudio(senseVoiceRecordingScript(), recordingSampleCount(seconds));
}
std::vector<float> silenceSamples(double seconds) { return std::vector<float>(recordingSampleCount(seconds), 0.0f); }

// The diarizer set's voices (-1 silence, 0 voice A, 1 voice B) as turns of equal length.
std::vector<float> equalTurns(double seconds, const std::vector<int>& voices) {
    // The integer division gives turns of whole samples. For 10 s in three turns, 160000 / 3 is
    // 53333 samples, or 3.3333125 s. The list of voices must not be empty: it is the divisor here,
    // and its last turn is changed below.
    const double turn = static_cast<double>(recordingSampleCount(seconds) / voices.size()) / kScriptedRecordingRate;
    std::vector<VoiceTurn> turns;
    for (const int voice : voices) turns.push_back({voice, turn});
    // The last turn takes what the division left over, so the turns add up to the length asked
    // for: in the 10 s example 3.333375 s, which is 53334 samples.
    turns.back().seconds = seconds - turn * static_cast<double>(voices.size() - 1);
    return twoVoiceRecording(DiarizerBundles{}, turns);
}

// "Kubernetes" in the CTC set's script: its tokens ▁kub, er, ne, tes in frames 20 to 23, silence
// (the blank) around them.
std::vector<float> ctcTermSamples(double seconds) {
    // Each pair is a frame and a token id. The last token's frame ends at 24 * 1280 = 30720
    // samples, 1.92 s, which is the shortest length the table allows for this recording.
    return scriptedCtcSamples(CtcBundles{}, recordingSampleCount(seconds), {{20, 30}, {21, 31}, {22, 32}, {23, 34}});
}

// Takes mono samples at the fixed rate and stores them as floats, so they reach the file without
// being scaled to integers.
void writeSamples(const std::vector<float>& samples, const std::filesystem::path& file) {
    avfoundation::WAVFileWriter writer(file, kScriptedRecordingRate, 1,
                                       avfoundation::WAVFileWriter::SampleFormat::float32);
    writer.write(samples);
    writer.close();
}

// Splits the script at its commas and checks each turn as it goes; the first bad one throws, so
// the caller gets either the whole list or nothing. Voice A becomes 0 and B becomes 1.
std::vector<VoiceTurn> voiceTurns(std::string_view script) {
    const auto refuse = [&] {
        return std::invalid_argument("voice turns are a voice (A or B) and seconds each, comma-separated (A6,B6,A6), not '" +
                                     std::string(script) + "'");
    };
    std::vector<VoiceTurn> turns;
    double total = 0;
    // The bound includes script.size() so that the empty text after a trailing comma is still
    // looked at and refused, as is an empty script. After the last turn, comma equals the size and
    // start passes it, which ends the loop.
    for (std::size_t start = 0; start <= script.size();) {
        const std::size_t comma = std::min(script.find(',', start), script.size());
        const std::string_view turn = script.substr(start, comma - start);
        if (turn.size() < 2 || (turn[0] != 'A' && turn[0] != 'B')) throw refuse();
        double seconds = 0;
        const auto [end, error] = std::from_chars(turn.data() + 1, turn.data() + turn.size(), seconds);
        // The number must fill the rest of the turn, so "A6s" is refused. The negated comparison
        // also catches NaN, which from_chars accepts as text, along with zero and negative
        // lengths.
        if (error != std::errc() || end != turn.data() + turn.size() || !(seconds > 0)) throw refuse();
        // The running total is checked before the turn is stored, so an overlong script, or an
        // infinite turn, stops here and no samples are made for it.
        total += seconds;
        if (total > kLongestScriptedRecordingSeconds)
            throw std::invalid_argument("voice turns last at most " + foundation::fixedDecimal(kLongestScriptedRecordingSeconds, 0) +
                                        " seconds");
        turns.push_back({turn[0] == 'A' ? 0 : 1, seconds});
        start = comma + 1;
    }
    return turns;
}

// The boosting set's recording: the recognizer hears its first three slots (frames 20, 22 and
// 31) as "cooper netes rocks", the CTC head in the same frames ▁kub er ne tes (20 to 23) and
// ▁ r o c k s (30 to 35), "kubernetes rocks". Each reads its own samples of a frame.
std::vector<float> boostSamples(double seconds) {
    const auto count = recordingSampleCount(seconds);
    auto samples = velomir::testing::scriptedSamples(count, {{20, Slot::hel}, {22, Slot::lo}, {31, Slot::world}});
    const auto heard = scriptedCtcSamples(CtcBundles{}, count,
                                          {{20, 30}, {21, 31}, {22, 32}, {23, 34}, {30, 1}, {31, 19}, {32, 16},
                                           {33, 4}, {34, 12}, {35, 20}});
    // Both tracks use the same frames but different samples within them. Taking the larger value
    // keeps a mark of either track where the other is zero, and no sample can exceed the louder
    // track.
    for (std::size_t i = 0; i < count; ++i) samples[i] = std::max(samples[i], heard[i]);
    return samples;
}

// "Hello world again." to the Canary set, "hello wordle again" to the CTC set: Canary's tones in
// frames 2, 10, 20 and 30, the CTC head's pieces in the frames between, each word after its tone
// (▁ h el l o in 3 to 7, ▁ w o r d l e in 11 to 17, ▁ a g a i n in 21 to 26).
std::vector<float> canaryBoostSamples(double seconds) {
    const auto count = recordingSampleCount(seconds);
    auto samples = canaryScriptedAudio({{2, 6}, {10, 7}, {20, 8}, {30, 9}}, count);
    std::vector<ScriptedCtcToken> heard;
    // Places the tokens in consecutive frames from the given one; frame is the lambda's own copy,
    // so counting it up affects no other call. The first call below puts five tokens in frames 3
    // to 7.
    const auto say = [&](std::int64_t frame, std::initializer_list<std::int64_t> tokens) {
        for (const auto token : tokens) heard.push_back({frame++, token});
    };
    say(3, {1, 9, 36, 13, 16});
    say(11, {1, 24, 16, 19, 5, 13, 6});
    say(21, {1, 2, 8, 2, 10, 15});
    const auto pieces = scriptedCtcSamples(CtcBundles{}, count, heard);
    // The tones and the pieces lie in different frames, so adding the tracks mixes no word with
    // another. A word moved into a frame the other track uses would break that.
    for (std::size_t i = 0; i < count; ++i) samples[i] += pieces[i];
    return samples;
}

}  // namespace

// The static table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid. The samples field is a plain function pointer: a generator
// given as a lambda must capture nothing.
const std::vector<ScriptedRecording>& scriptedRecordings() {
    // After the name and description come the default and the shortest length. The shortest is
    // often where the script ends: boost's last frame is 35, so 36 * 1280 / 16000 = 2.88 s, and
    // canary-boost's is 30, giving 2.48 s. Moving a script's last token means changing this number
    // too.
    static const std::vector<ScriptedRecording> recordings = {
        {"talk", "\"Hello world again.\" for the recognizer sets, in the diarizer set's voices A, B, A", 8, 3.4,
         talkSamples},
        {"dictation", "\"Hello world again.\" in tones for the dictation set, which a microphone passes on", 4,
         double(dictationWords().size()) / kScriptedRecordingRate, dictationSamples},
        {"eou", "\"Hello world again.\" in the eou set's tones, its end token at 1.28 s, then silence", 4,
         double(kEouRecordingEndCell * kEouCellSamples) / kScriptedRecordingRate, eouSamples},
        {"canary", "the Canary set's words, one 80 ms tone every 7 frames from 0.16 s to 19.28 s (those that fit)", 20, 1,
         canarySamples},
        {"cohere", "the Cohere set's words as tones in 80 ms cells from 2 s to 68.9 s over low noise (those that fit)", 70,
         0.005, cohereSamples},
        {"paraformer", "the Paraformer set's words, one 60 ms tone every 5 frames from 0.12 s to 1.98 s", 3, 1.98,
         paraformerSamples},
        {"sensevoice", "\"hello world again\" in the SenseVoice set's 60 ms tones at frames 2, 4, 9 and 14 (to 0.9 s)", 2,
         0.9, senseVoiceSamples},
        {"nemotron", "\"Hello world again.\" in the nemotron set's tones from 0.16 to 0.72 s, then silence", 2,
         double(kNemotronRecordingEndCell * kEouCellSamples) / kScriptedRecordingRate,
         [](double seconds) { return nemotronRecording(recordingSampleCount(seconds)); }},
        {"unified", "\"Hello world again.\" in the unified set's tones at 0.16, 13.76 and 26.4 s, over its quiet tones",
         31.25, double(kUnifiedRecordingEndCell * kEouCellSamples) / kScriptedRecordingRate,
         [](double seconds) { return unifiedRecording(recordingSampleCount(seconds)); }},
        {"silence", "digital silence", 2, 0.1, silenceSamples},
        {"silence-then-voice", "silence for the first half, then voice A, for the voice-activity set", 4, 1,
         [](double seconds) { return equalTurns(seconds, {-1, 0}); }},
        {"two-voices", "voice A, voice B, voice A again in equal thirds, for the diarizer set", 12, 6,
         [](double seconds) { return equalTurns(seconds, {0, 1, 0}); }},
        {"ctc-term", "\"Kubernetes\" in frames 20 to 23 of the CTC set (1280 samples a frame), silence around it",
         15, 1.92, ctcTermSamples},
        {"boost", "\"cooper netes rocks\" to the boosting set's recognizer, \"kubernetes rocks\" to its CTC head", 4,
         2.88, boostSamples},
        {"canary-boost", "\"Hello world again.\" to the Canary set, \"hello wordle again\" to the CTC set", 3, 2.48,
         canaryBoostSamples},
    };
    return recordings;
}

// Compares whole names, case included, and returns null for an unknown one. The names of the two
// recordings that take a script as text are not in the table, so they are not found here.
const ScriptedRecording* findScriptedRecording(std::string_view name) {
    for (const auto& recording : scriptedRecordings())
        if (recording.name == name) return &recording;
    return nullptr;
}

void writeScriptedRecording(const ScriptedRecording& recording, const std::filesystem::path& file,
                            std::optional<double> seconds) {
    const double length = seconds.value_or(recording.defaultSeconds);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    // The check comes before the generator runs, so generators can count on the row's shortest
    // length.
    if (!(length >= recording.shortestSeconds && length <= kLongestScriptedRecordingSeconds))
        throw std::invalid_argument("the " + std::string(recording.name) + " recording is " +
                                    foundation::fixedDecimal(recording.shortestSeconds, 1) + " to " +
                                    foundation::fixedDecimal(kLongestScriptedRecordingSeconds, 0) +
                                    " seconds long, not " + foundation::fixedDecimal(length, 1));
    writeSamples(recording.samples(length), file);
}

void writeNemotronTokensRecording(std::string_view script, double seconds, const std::filesystem::path& file) {
    if (!(seconds > 0 && seconds <= kLongestScriptedRecordingSeconds))
        throw std::invalid_argument("the recording lasts more than 0 and at most " +
                                    foundation::fixedDecimal(kLongestScriptedRecordingSeconds, 0) + " seconds");
    const auto sampleCount = recordingSampleCount(seconds);
    // Reads a whole, non-negative number. Empty text, a sign and trailing characters all give the
    // same error, which quotes the full script and not just the entry.
    const auto number = [&](std::string_view text) {
        std::int64_t value = -1;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size() || value < 0 || text.empty())
            throw std::invalid_argument("a token script is ID@CELL entries separated by commas, not '" +
                                        std::string(script) + "'");
        return value;
    };
    std::vector<EouCell> cells;
    // An empty script never enters the loop and leaves no cells, so the recording holds no tones.
    for (std::size_t start = 0; start < script.size();) {
        const std::size_t comma = std::min(script.find(',', start), script.size());
        const auto entry = script.substr(start, comma - start);
        const auto at = entry.find('@');
        const auto id = number(entry.substr(0, at == std::string_view::npos ? entry.size() : at));
        // An entry without '@' passes empty text on, which number refuses. A second '@' is left in
        // the cell's text and fails there too.
        const auto cell = number(at == std::string_view::npos ? std::string_view() : entry.substr(at + 1));
        if (id >= std::int64_t(nemotronMultilingualPieces().size()))
            throw std::invalid_argument("token " + std::to_string(id) + " is not in the set's vocabulary");
        // The division counts whole cells only, so a cell that would be cut off at the end is
        // refused. With 1280 samples a cell, 2 s has 25 cells and 24 is the last one allowed.
        if (std::size_t(cell) >= sampleCount / std::size_t(kEouCellSamples))
            throw std::invalid_argument("cell " + std::to_string(cell) + " lies beyond the recording's end");
        cells.push_back({cell, std::size_t(id)});
        start = comma + 1;
    }
    writeSamples(eouScriptedAudio(cells, sampleCount), file);
}

// The length is the sum of the turns, so there is no separate seconds argument; voiceTurns has
// already held it to the longest length.
void writeVoiceTurnsRecording(std::string_view script, const std::filesystem::path& file) {
    writeSamples(twoVoiceRecording(DiarizerBundles{}, voiceTurns(script)), file);
}

}  // namespace mlbundle
