/*
 * Pins the exact wording of the practice, wake and done texts and the content of the preview
 * states. Whole strings are compared, not fragments, so a change to one of these texts has to be
 * made here too. The text tests call free functions with plain arguments, either row by row from a
 * table or one call at a time. The last test builds the preview entries from a command word
 * supplied by a lambda and checks many of them by position, so inserting or moving a state shifts
 * the indices it uses.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/SetupWindow/SetupPageTexts.hpp"

#include <gtest/gtest.h>

#include "Sources/Quendra/SetupWindow/SetupPreview.hpp"

namespace quendra {
namespace {

namespace T = SetupTexts;

// The second row has markup inside a bold run: escaping must reach the text within the run, yet
// leave the run's own tags alone. Curly quotes pass through unchanged, while straight ones become
// entities. The last two rows are a marker with nothing around it and empty input.
TEST(SetupTexts, StyledTextMakesBoldRunsAndEscapesEverythingElse) {
    const struct {
        const char* markdown;
        const char* html;
    } rows[] = {
        {"**Hold** Alt, say something", "<b>Hold</b> Alt, say something"},
        {"End with **“<img src=x>”**.", "End with <b>“&lt;img src=x&gt;”</b>."},
        {"a & b \"c\" 'd'", "a &amp; b &quot;c&quot; &#39;d&#39;"},
        {"**one** and **two**", "<b>one</b> and <b>two</b>"},
        {"no partner ** here", "no partner ** here"},
        {"**", "**"},
        {"", ""},
    };
    for (const auto& row : rows) EXPECT_EQ(T::styledText(row.markdown), row.html) << row.markdown;
}

// "Check your internet connection" only where no server answered.
TEST(SetupTexts, TheModelLineAsksToCheckTheConnectionOnlyWhenNoServerAnswered) {
    const std::string offline = "Couldn't download the speech model yet. It tries again by itself; check your internet connection.";
    const std::string refused = "Couldn't download the speech model (Parakeet Ultra) from https://hub.example (The model hub "
                                "refused owner/model (HTTP 403: Cannot access gated repo.)).";
    // With one argument the failure counts as no server having answered, and the message passed in
    // does not show up in the expected text. With false as the second argument the message is kept
    // word for word and only the retry sentence is added.
    EXPECT_EQ(T::modelStatusText(ModelStatus::failed("Could not connect to the server.")), offline);
    EXPECT_EQ(T::modelStatusText(ModelStatus::failed(refused, false)), refused + " It tries again by itself.");
    EXPECT_EQ(T::modelStatusText(ModelStatus::ready()), "Speech model ready");
}

// With no try yet, the phrase decides: "power send" gives a prompt to try it, an empty phrase
// gives no line at all. The key's name appears only in that prompt, so the three rows with a note
// would read the same for another key.
TEST(SetupTexts, TheNoteLineFollowsTheLatestTry) {
    using Note = Practice::SendNote;
    const struct {
        std::optional<Note> note;
        std::string phrase;
        std::optional<T::NoteLine> line;
    } rows[] = {
        {Note::sentByPhrase, "power send", T::NoteLine{true, "Sent. “power send” pressed Return for you and was not typed."}},
        {Note::sentByHand, "power send", T::NoteLine{false, "Sent by hand. Now try it with “power send” at the end."}},
        {Note::pastedNotSent, "power send",
         T::NoteLine{false, "Pasted, not sent. Without “power send”, your words wait in the box until you press Return."}},
        {std::nullopt, "power send", T::NoteLine{false, "Try it: hold Right Alt and say “yes, the draft is ready, power send”."}},
        {std::nullopt, "", std::nullopt},
    };
    for (const auto& row : rows) EXPECT_EQ(T::noteLine(row.note, row.phrase, "Right Alt"), row.line) << row.phrase;
}

// The first call sets both conditions and expects only the accessibility text, which fixes the
// priority. The settings app's name comes from PlatformWords, so the expectation follows that
// function instead of repeating its answer.
TEST(SetupTexts, AccessibilityOffIsTheWarningBeforeTheModel) {
    EXPECT_EQ(T::practiceWarning(true, true, "Accessibility"),
              "Accessibility is still off, so the hotkey can't work yet. Switch on Quendra in " + PlatformWords::settingsApp() + ", or "
              "skip this for now.");
    EXPECT_EQ(T::practiceWarning(false, true, "Accessibility"),
              "The speech model is still getting ready (see below). Try again in a moment.");
    EXPECT_EQ(T::practiceWarning(false, false, "Accessibility"), std::nullopt);
}

TEST(SetupTexts, TheRecapNamesTheUsersKeysAndPhrases) {
    // Only this row goes through styledText and expects tags; the rows below compare the raw
    // markdown with its asterisks.
    EXPECT_EQ(T::styledText(T::recapHotkey("Right Alt")),
              "<b>Hold Right Alt</b> to talk. Tap it for hands-free, tap again to stop.");
    EXPECT_EQ(T::recapSend(""), "Set a **send phrase** in Settings to paste and press Return by voice.");
    EXPECT_EQ(T::recapWake("Hey Quenny", true), "Say **“Hey Quenny”** to start with no key. It's on; **Ctrl+Alt+W** turns it off.");
    EXPECT_EQ(T::recapWake("", false), "Say **“”** to start with no key. It's off for now; **Ctrl+Alt+W** turns it on.");
    // While listening is off, neither the wake phrase nor the key appears in the text.
    EXPECT_EQ(T::wakeTry(false, "Power", "Alt"), "Turn it on above to try it.");
    EXPECT_EQ(T::wakeTry(true, "Power", "fn"),
              "Try it: say “Power”, wait for the start sound, say something, then tap fn to finish.");
}

TEST(SetupPreviews, TheThirtyOneStatesInOrderWithThePhrasesOfTheCommandWord) {
    const auto quenny = SetupPreviews::entries([] { return std::string("Quenny"); });
    // An assertion that stops the test, because the fixed indices below would run past the end of
    // a shorter list.
    ASSERT_EQ(quenny.size(), 31u);
    EXPECT_EQ(quenny.front().name, "1-welcome");
    EXPECT_EQ(quenny[16].name, "5b-basic1-done");
    EXPECT_EQ(quenny.back().name, "tips-4-done");
    for (const auto& entry : quenny) {
        // The wake phrase is not simply "Hey " plus the command word: "Quenny" gives "Hey Quenny",
        // but "Power" further down stays "Power". The send phrase is the lower-case word plus "
        // send" for both.
        EXPECT_EQ(entry.preview.wake, "Hey Quenny") << entry.name;
        if (entry.name != "6c-basic2-no-send-phrase") {
            EXPECT_EQ(entry.preview.send, "quenny send") << entry.name;
        }
    }
    // The loop found "quenny send" in every entry but the one it exempts, so index 21 has to be
    // that entry.
    EXPECT_EQ(quenny[21].preview.send, "");
    const auto power = SetupPreviews::entries([] { return std::string("Power"); });
    EXPECT_EQ(power[19].preview.wake, "Power");
    EXPECT_EQ(power[19].preview.send, "power send");
    // The command word is asked again for every entry.
    int asked = 0;
    // Answers "Quenny" to the first call and "Power" to later ones. Had the word been read once
    // and reused, entry 1 would also say "Hey Quenny".
    const auto changing = SetupPreviews::entries([&asked] { return ++asked == 1 ? std::string("Quenny") : "Power"; });
    EXPECT_EQ(changing[0].preview.wake, "Hey Quenny");
    EXPECT_EQ(changing[1].preview.wake, "Power");
    EXPECT_EQ(power[17].preview.wrongKey,
              "You pressed Left Alt. Quendra listens for Right Alt. Try that one.");
    EXPECT_EQ(power[18].preview.wrongKey,
              "You pressed a letter key. Quendra listens for Right Alt. Try that one.");
    EXPECT_EQ(power[10].preview.mic.uid, "airpods");
    EXPECT_EQ(power[29].preview.flow, SetupFlow::tips);
}

}  // namespace
}  // namespace quendra
