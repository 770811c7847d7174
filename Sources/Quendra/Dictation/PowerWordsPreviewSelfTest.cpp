// The live preview suite: what the bar shows of spoken formatting words while the dictation is
// still spoken (marks and pills, and the final text of the same samples), a stray wake word
// before the key, and the silence between the listener's last speech and the key.
#include <algorithm>
#include <chrono>
#include <vector>

#include "Platform/Foundation/FixedDecimal.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Dictation/PowerWordsSelfTest.hpp"
#include "Sources/Quendra/Transcription/LeadingPhrase.hpp"
#include "Sources/Quendra/Transcription/SpeechSpans.hpp"

namespace quendra::PowerWords {
namespace {

using Kind = PreviewRun::Kind;

// A text run as it is, a mark as "[mark]", a pill as "{pill}".
std::string renderPreviewRuns(std::string_view text) {
    // The runs are joined with nothing between them, so the spaces in an expected line belong to
    // the runs themselves. "Ned[,] then" therefore also checks that no space is left before the
    // comma and one follows it.
    std::string line;
    for (const PreviewRun& run : previewRuns(text, plainOptions)) {
        if (run.kind == Kind::mark) line += "[" + run.text + "]";
        else if (run.kind == Kind::pill) line += "{" + run.text + "}";
        else line += run.text;
    }
    return line;
}

// Unlike `renderPreviewRuns`, this keeps run borders visible. Text split into two plain runs would
// look whole when joined, but here it shows as two entries.
std::string describeRuns(const std::vector<PreviewRun>& runs) {
    std::string text = "[";
    for (size_t i = 0; i < runs.size(); ++i) {
        const char* kind = runs[i].kind == Kind::mark ? "mark" : runs[i].kind == Kind::pill ? "pill" : "text";
        // The separator is left out for the first run only. Wrapping `kind` in a string is
        // required, since two C strings cannot be joined with plus.
        text += (i ? ", " : "") + std::string(kind) + "(\"" + runs[i].text + "\")";
    }
    return text + "]";
}

void livePowerWordChecks(int& failures) {
    // Shared by the first preview row, the separate mark check and the first final-text row, so
    // all three speak about the same dictation.
    const char* example = "send it to Ned power comma then call me power new line thanks";
    // The preview differs from the final text on purpose in these rows. Breaks show as glyphs, an
    // ellipsis is one character instead of three dots, and words keep the capitals they were
    // spoken with: "that's all[.] see you" here, but "that's all. See you" when formatted.
    // Commands that change words or act, such as caps on or delete that, appear as pills and leave
    // the words around them alone.
    const std::vector<TextCase> previews = {
        {"live power words: the mockup's example", example, "send it to Ned[,] then call me [\u21B5] thanks"},
        {"live power words: \"the tower comma\" stays plain", "the tower comma", "the tower comma"},
        {"live power words: \"Ned tower comma then\" is a comma", "Ned tower comma then", "Ned[,] then"},
        {"live power words: \"the power period ended\" stays plain", "the power period ended", "the power period ended"},
        {"live power words: misheard \"power calm a\" stays plain", "power calm a", "power calm a"},
        {"live power words: caps on / caps off on pills", "power caps on the big apple power caps off is fun",
         "{caps on} the big apple {caps off} is fun"},
        {"live power words: all caps on a pill", "call power all caps nasa now", "call {all caps} nasa now"},
        {"live power words: ASR punctuation around it", "Send it to Ned, power comma, then call me.",
         "Send it to Ned[,] then call me."},
        {"live power words: new paragraph", "Dear Ivo power new paragraph thanks", "Dear Ivo [\u00B6] thanks"},
        {"live power words: question mark", "are you in power question mark let me know", "are you in[?] let me know"},
        {"live power words: period", "that's all power period see you", "that's all[.] see you"},
        {"live power words: ellipsis as one glyph", "well power ellipsis maybe", "well[\u2026] maybe"},
        {"live power words: dash between words", "wait power dash really", "wait [\u2013] really"},
        {"live power words: hyphen", "well power hyphen known", "well[-]known"},
        {"live power words: colon / semicolon", "note power colon one power semicolon two", "note[:] one[;] two"},
        {"live power words: quotes", "he said power quote hello power quote", "he said [\"]hello[\"]"},
        {"live power words: an unclosed generic quote stays words, as in the final text",
         "yes power comma I just say power quotes", "yes[,] I just say power quotes"},
        {"live power words: delete that at the end on a pill", "I'll be late. Power delete that.",
         "I'll be late. {delete that}"},
        {"live power words: undo that on its own", "Power, undo that", "{undo that}"},
    };
    // An index is used instead of a range loop because the first pass has one extra check.
    for (size_t i = 0; i < previews.size(); ++i) {
        const TextCase& row = previews[i];
        SelfTest::expectOneLine(row.name, renderPreviewRuns(row.input), row.want, failures);
        // The extra check reads `example` and not the row, so reordering the table would move its
        // printed line but not change what it tests.
        if (i != 0) continue;
        auto runs = previewRuns(example, plainOptions);
        auto hasMark = [&](const char* mark) {
            // The search wants a run equal to the bare mark. A run that also carried a space or a
            // neighbouring word would not be found.
            return std::find(runs.begin(), runs.end(), PreviewRun{Kind::mark, mark}) != runs.end();
        };
        SelfTest::expectBool("live power words: the comma is its own mark run", hasMark(",") && hasMark("\u21B5"),
                             true, failures);
    }
    // Both sides go through `describeRuns`, so the values compared are one-entry lists such as
    // [text("Power is out again")]. An extra split or an empty run would show up.
    SelfTest::expectString("live power words: no Power word, one plain run",
                           describeRuns(previewRuns("Power is out again", plainOptions)),
                           describeRuns({{Kind::text, "Power is out again"}}), failures);

    // These pair with preview rows above: what the bar shows as plain must come out "unchanged",
    // and what it shows as a mark or pill must take effect. "{caps on} the big apple {caps off}"
    // ends as "The Big Apple".
    const std::vector<TextCase> finals = {
        {"live power words: final text of the example unchanged", example, "send it to Ned, then call me\nthanks"},
        {"live power words: final text of \"the tower comma\" unchanged", "the tower comma", "unchanged"},
        {"live power words: final text of \"Ned tower comma then\"", "Ned tower comma then", "Ned, then"},
        {"live power words: final text of \"the power period ended\" unchanged", "the power period ended",
         "unchanged"},
        {"live power words: final text of caps on unchanged", "power caps on the big apple power caps off is fun",
         "The Big Apple is fun"},
        {"live power words: final text with ASR punctuation unchanged", "Send it to Ned, power comma, then call me.",
         "Send it to Ned, then call me."},
    };
    for (const TextCase& row : finals) SelfTest::expectOneLine(row.name, rendered(row.input, plainOptions), row.want, failures);
    SelfTest::expectString("live power words: final delete that unchanged",
                           describeEndAction(endAction("I'll be late. Power delete that.")),
                           "power delete that | I'll be late.", failures);
}

void strayWakeChecks(int& failures) {
    // The defaults let most rows stop after three values. Fields are filled in order, so a row
    // that changes the phrase must also spell out the silence and the wake flag before it.
    struct WakeCase {
        const char* name;
        const char* text;
        const char* want;  // "unchanged" when nothing is removed
        // Seconds between the last speech heard and the key. Zero means speech was still going on,
        // and no value means none was heard before the key; in that case the text must stay as it
        // is.
        std::optional<double> silence = 0.4;
        bool startedByWake = false;
        const char* phrase = "Power";
    };
    const char* dictation =
        "Power. I'd like you to go ahead and implement the mock-up for the punctuation, etc.";
    const char* dictationWithout = "I'd like you to go ahead and implement the mock-up for the punctuation, etc.";
    // Removal needs the phrase as a whole word followed by punctuation, which is why "Power is out
    // again" and "Powerful stuff." stay. The first letter left is raised, so "can you" becomes
    // "Can you". "Power, comma," is kept because there the word starts a command. The same
    // dictation is cut after 0.4 s of silence but not after 5 s.
    const std::vector<WakeCase> cases = {
        {"stray wake: the 17:03:56 dictation", dictation, dictationWithout},
        {"stray wake: \"Power, can you\u2026\"", "Power, can you check the build?", "Can you check the build?"},
        {"stray wake: \"Power!\" then words", "Power! Send it now.", "Send it now."},
        {"stray wake: \"Power\u2026\" then words", "Power\u2026 so anyway", "So anyway"},
        {"stray wake: the wake word alone", "Power.", ""},
        {"stray wake: any case", "POWER, hi there", "Hi there"},
        {"stray wake: \"Power is out again\" unchanged", "Power is out again", "unchanged"},
        {"stray wake: \"Powerful stuff.\" unchanged", "Powerful stuff.", "unchanged"},
        {"stray wake: a Power word first is kept (\"Power, comma, \u2026\")", "Power, comma, then call me",
         "unchanged"},
        {"stray wake: no listener speech before the key, unchanged", dictation, "unchanged", std::nullopt},
        {"stray wake: speech that ended 5 s before the key, unchanged", dictation, "unchanged", 5.0},
        {"stray wake: speech still going on at the key", dictation, dictationWithout, 0.0},
        {"stray wake: a wake start is left to Listener.afterWake", dictation, "unchanged", 0.4, true},
        {"stray wake: another wake phrase", "Wasabi, hello there", "Hello there", 0.4, false, "Wasabi"},
        {"stray wake: not the wake phrase", "Power, hello there", "unchanged", 0.4, false, "Wasabi"},
    };
    // The argument order is not the field order of the row: phrase and wake flag come before the
    // silence. `value_or` applies only when nothing was removed, so "Power." alone still gives an
    // empty text.
    for (const WakeCase& row : cases)
        SelfTest::expectOneLine(row.name,
                                removeLeadingPhrase(row.text, row.phrase, row.startedByWake, row.silence)
                                    .value_or("unchanged"),
                                row.want, failures);
}

// Speech chunks of 0.256 s, each given by the offset of its end from the key.
SpeechSpans previewSpans(const std::vector<double>& offsets, foundation::Date key) {
    SpeechSpans spans;
    // Negative offsets lie before the key. The cast turns fractional seconds into the clock's own
    // ticks, a conversion that is not made implicitly when those ticks are whole numbers.
    for (double offset : offsets)
        spans.add(key + std::chrono::duration_cast<foundation::Date::duration>(std::chrono::duration<double>(offset)),
                  0.256);
    return spans;
}

void speechSpanChecks(int& failures) {
    // A fixed instant instead of the current time, so the results do not depend on when the suite
    // runs.
    const foundation::Date key = foundation::Date{} + std::chrono::seconds(1'000'000);
    struct SpanCase {
        const char* name;
        std::vector<double> offsets;
        const char* want;
    };
    // Chunks spaced 0.256 s apart touch and form one stretch. In the second row the speech runs
    // past the key, so the silence is 0.00 and not negative. In the last row the chunk ending at
    // 1.5 starts at 1.244, after the key, and is ignored; the one ending at -2.0 then gives 2.00,
    // not the older stretch at -7.744.
    const std::vector<SpanCase> cases = {
        {"speech spans: \"Power\" ended 1 s before the key", {-1.768, -1.512, -1.256, -1.0}, "1.00"},
        {"speech spans: still speaking at the key", {-0.512, -0.256, 0.0, 0.256, 0.512}, "0.00"},
        {"speech spans: nothing heard", {}, "none"},
        {"speech spans: only speech after the key", {1.0, 1.256, 1.512}, "none"},
        {"speech spans: the latest stretch before the key counts", {-8.0, -7.744, -2.0, 1.5}, "2.00"},
    };
    for (const SpanCase& row : cases) {
        auto silence = previewSpans(row.offsets, key).silenceBefore(key);
        // Two decimals keep tiny rounding differences from the tick conversion out of the
        // comparison, and "none" keeps a lack of earlier speech apart from "0.00".
        SelfTest::expectString(row.name, silence ? foundation::fixedDecimal(*silence, 2) : "none", row.want, failures);
    }
    // The count of stored spans is checked directly, since `silenceBefore` would give the same
    // 1.00 whether the three chunks were merged or kept apart.
    SelfTest::expectString("speech spans: consecutive chunks are one stretch",
                           std::to_string(previewSpans({-1.512, -1.256, -1.0}, key).spans.size()), "1", failures);
}

}  // namespace

// All three groups run and add to one count before the summary is printed, so the result is true
// only when none of them recorded a failure.
bool livePreviewSelfTest() {
    int failures = 0;
    livePowerWordChecks(failures);
    strayWakeChecks(failures);
    speechSpanChecks(failures);
    SelfTest::print(failures == 0 ? std::string("Power preview, stray wake and live wake checks passed.\n")
                                  : std::to_string(failures) + " power preview / stray wake / live wake check(s) failed.\n");
    return failures == 0;
}

}  // namespace quendra::PowerWords
