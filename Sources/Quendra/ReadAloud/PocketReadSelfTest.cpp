// The suite, its pieces group and its read-loop group. The reading-voice and clip groups are in
// ReadingVoiceSelfTest.cpp, the playback group in PocketPlaybackSelfTest.cpp.
#include "Sources/Quendra/ReadAloud/PocketReadSelfTest.hpp"

#include "Platform/Unicode/UnicodeText.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/ReadAloud/PocketPieces.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadChecks.hpp"
#include "Sources/Quendra/ReadAloud/PocketReadScenarios.hpp"
#include "Sources/Quendra/ReadAloud/ReadLanguage.hpp"
#include "Sources/Quendra/Settings/SplitWords.hpp"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <system_error>

namespace quendra::PocketRead {
namespace {

// Counted in the units of `weight`, which are not characters: a digit can weigh more than one.
constexpr int kLimit = 180;

// Joining before splitting makes the comparison blind to where the cuts fall: {"a b", "c"} and
// {"a", "b c"} both give a, b, c. A lost, repeated or reordered word still shows.
std::vector<std::string> wordsOf(const std::vector<std::string>& texts) {
    return splitWords(unicode::joined(texts, " "));
}

// Counts whole characters rather than bytes, so a label never ends in the middle of a multi-byte
// one. A text shorter than `count` comes back whole.
std::string firstCharacters(const std::string& text, std::size_t count) {
    const auto characters = unicode::characters(text);
    std::string prefix;
    for (std::size_t index = 0; index < std::min(count, characters.size()); ++index) prefix += characters[index];
    return prefix;
}

// The longest sentence of the test text: its run-on list.
std::string longSentence(const std::string& text) {
    // The strict comparison keeps the first of equally long sentences, and a text without
    // sentences gives an empty string.
    std::string longest;
    for (const auto& sentence : ReadAloud::sentences(text))
        if (unicode::characterCount(sentence) > unicode::characterCount(longest)) longest = sentence;
    return longest;
}

// Texts of piece 3 and its cut parts.
bool ofPiece3(const Piece& piece, const std::vector<std::string>& pieces) {
    // A cut part may no longer hold the number, so it is recognised as a substring of piece 3. The
    // test pieces differ only in their number, so such a part would match the others too;
    // requiring a retry keeps their untouched pieces out.
    return piece.text.find("number 3 ") != std::string::npos ||
           (piece.retries > 0 && pieces[3].find(piece.text) != std::string::npos);
}

ScriptedVoice scriptedVoice() {
    ScriptedVoice voice;
    voice.failReason = "KV cache";
    voice.startReason = "no model";
    return voice;
}

}  // namespace

void piecesChecks(int& failures) {
    const std::string text = sampleText();
    const std::string sentence = longSentence(text);
    // Guards the checks below: with a shorter sample or no long sentence, they could pass without
    // any real cutting.
    readTestCheckBool("pocket pieces: the test text is ~1,300 characters with a 600-character sentence",
                      unicode::characterCount(text) >= 1300 && unicode::characterCount(sentence) >= 600 &&
                          text.find(sentence) != std::string::npos,
                      true, failures);
    const auto found = pieces(text, kLimit);
    // Collects the offenders with their weights instead of a yes or no, so a failed check prints
    // which pieces are too heavy.
    std::vector<std::string> heavy;
    for (const auto& piece : found)
        if (weight(piece) > kLimit) heavy.push_back(std::to_string(weight(piece)) + ": " + firstCharacters(piece, 40));
    readTestCheckValue("pocket pieces: every piece within " + std::to_string(kLimit) + " units", heavy, {}, failures);
    readTestCheckValue("pocket pieces: every word kept, in order", wordsOf(found), splitWords(text), failures);
    readTestCheckBool("pocket pieces: the long sentence is cut at its commas", allEndAtClause(pieces(sentence, kLimit)),
                      true, failures);
    std::string unmarked;
    // Sixteen copies of a 40-character phrase make 640 characters without a comma, colon or full
    // stop, so the only places left to cut are between words.
    for (int index = 0; index < 16; ++index) unmarked += "and then we read the next line out loud ";
    const auto unmarkedPieces = pieces(unmarked, kLimit);
    readTestCheckBool("pocket pieces: a sentence with no commas is cut between words",
                      allWithinWeight(unmarkedPieces) && wordsOf(unmarkedPieces) == splitWords(unmarked), true,
                      failures);
    readTestCheckBool("pocket pieces: a 12-digit number weighs more than its characters", weight("202610281151") > 12,
                      true, failures);
    const std::string shortText = "Read Aloud now speaks with the natural voice.";
    readTestCheckValue("pocket pieces: a short text is one piece", pieces(shortText, kLimit), {shortText}, failures);
}

void readLoopChecks(int& failures) {
    const auto all = testPieces();

    auto retry = scriptedVoice();
    // Only the whole piece fails. Its cut parts arrive with `retries` above 0 and are said, so
    // this read should recover without a restart. Piece k in the check names is `all[3]`.
    retry.fails = [&](const Piece& piece, int) { return piece.text == all[3] && piece.retries == 0; };
    const auto retried = retry.read(all);
    const auto& said = retry.said;
    // The end is clamped to what was said, so a read that stopped early gives a failed comparison
    // instead of running past the vector.
    const auto upTo = [&](std::size_t end) {
        return std::vector<std::string>(said.begin(), said.begin() + static_cast<std::ptrdiff_t>(std::min(end, said.size())));
    };
    readTestCheckValue("pocket retry: pieces before k are said once, in order", upTo(3),
                       {all.begin(), all.begin() + 3}, failures);
    readTestCheckInt("pocket retry: piece 1 is never said again", std::count(said.begin(), said.end(), all[0]), 1,
                     failures);
    // How many parts the piece is cut into is not fixed, so they are taken as everything from
    // position 3 up to the text of piece 4. If piece 4 was never said, the range runs to the end
    // and the word comparison fails.
    const auto next = std::find_if(said.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, said.size())),
                                   said.end(), [](const std::string& text) { return text.starts_with("Piece number 4"); });
    const std::vector<std::string> cutParts(said.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(3, said.size())),
                                            next);
    readTestCheckValue("pocket retry: piece k is said again cut smaller, by Pocket", wordsOf(cutParts),
                       splitWords(all[3]), failures);
    // Counted from the end because the cut parts shift the later positions. The four texts should
    // be pieces 4 to 7, each uncut.
    const std::vector<std::string> lastFour(said.end() - std::min<std::ptrdiff_t>(4, static_cast<std::ptrdiff_t>(said.size())),
                                            said.end());
    readTestCheckValue("pocket retry: then Pocket reads on from piece k+1 to the end", lastFour,
                       {all.begin() + 4, all.end()}, failures);
    readTestCheckString("pocket retry: cut smaller worked, so the voice isn't started afresh and nothing is skipped",
                        std::to_string(retry.restarts) + " " + std::to_string(retried.skipped.size()), "0 0", failures);

    auto afresh = scriptedVoice();
    // Both the whole piece and its cut parts fail until the first restart, which forces the reader
    // past cutting and on to a fresh voice.
    afresh.fails = [&](const Piece& piece, int restarts) { return restarts == 0 && ofPiece3(piece, all); };
    const auto afreshResult = afresh.read(all);
    readTestCheckInt("pocket afresh: after cutting smaller fails, the voice is started afresh once", afresh.restarts, 1,
                     failures);
    // Words are compared rather than texts, so it makes no difference whether the piece is finally
    // said whole or in parts.
    readTestCheckValue("pocket afresh: then the failing piece is said by Pocket, and every piece once, in order",
                       wordsOf(afresh.said), wordsOf(all), failures);
    readTestCheckValue("pocket afresh: nothing skipped", afreshResult.skipped, {}, failures);

    auto skip = scriptedVoice();
    // The restart count is ignored here, so neither cutting nor a fresh voice helps and skipping
    // is the only way on.
    skip.fails = [&](const Piece& piece, int) { return ofPiece3(piece, all); };
    const auto skipResult = skip.read(all);
    readTestCheckInt("pocket skip: the voice is started afresh once for the failing piece", skip.restarts, 1, failures);
    // `partsOfPiece` is true for an empty list, so the test for at least one skipped text is what
    // proves that something was skipped.
    readTestCheckBool("pocket skip: only (part of) the failing piece is skipped",
                      !skipResult.skipped.empty() && partsOfPiece(skipResult.skipped, all, 3), true, failures);
    readTestCheckValue("pocket skip: the bar is told at once, for each skipped piece", skip.skippedNow,
                       skipResult.skipped, failures);
    // Whole texts are compared here, so this also shows that no neighbour was cut and that no part
    // of piece 3 was said.
    auto others = all;
    others.erase(others.begin() + 3);
    readTestCheckValue("pocket skip: Pocket says every other piece, once", skip.said, others, failures);

    auto startFailure = scriptedVoice();
    startFailure.startFailures = 1;
    const auto started = startFailure.read(all);
    readTestCheckString("pocket start failure: started afresh once, then Pocket reads all of it",
                        std::to_string(startFailure.restarts) + (startFailure.said == all ? " true " : " false ") +
                            std::to_string(started.skipped.size()),
                        "1 true 0", failures);

    auto lasting = scriptedVoice();
    // The call count stays below INT_MAX, so every start fails. One restart and all eight pieces
    // in `skipped` show that the reader gives up after a single fresh start instead of looping.
    lasting.startFailures = INT_MAX;
    const auto neverStarted = lasting.read(all);
    readTestCheckString(
        "pocket start failure: still can't start after afresh: the rest is skipped, not read by the system voice",
        std::to_string(lasting.restarts) + (neverStarted.skipped == all ? " true" : " false"), "1 true", failures);
}

void pocketClipTestCleanup(const std::filesystem::path& folder) {
    ::unsetenv("QUENDRA_CLIP_DIR");
    std::error_code ignored;
    // The overload with an error code keeps a failed removal from throwing out of the clean-up. An
    // empty path means there is no folder to remove.
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

bool selfTest() {
    // One counter runs through all the groups, and a failed check only raises it, so later groups
    // still run and the last line reports the total.
    int failures = 0;
    piecesChecks(failures);
    readLoopChecks(failures);
    const auto clipFolder = voiceAndClipChecks(failures);
    playbackChecks(failures);
    SelfTest::print(failures == 0 ? std::string("pocket read selftest: all passed\n")
                                  : "pocket read selftest: " + std::to_string(failures) + " FAILED\n");
    pocketClipTestCleanup(clipFolder);
    return failures == 0;
}

}  // namespace quendra::PocketRead
