/*
 * Checks the previous-version feature from inside the program by comparing printed values with
 * expected texts. Replies are built as JSON by Entry, entryJSON and reply, then decoded through
 * answer, so no server is needed. Other values are turned into text by listed, describe or small
 * lambdas, which lets one check function serve them all. Every group adds to the same failure
 * counter, passed by reference, and rollbackChecks runs the groups in turn and reports whether it
 * stayed at zero. Only inPlaceChecks writes to disk here, in a temporary folder it removes again.
 */
#include "Sources/Quendra/Basics/PlatformWords.hpp"
#include "Sources/Quendra/Updates/RollbackSelfTest.hpp"

#include "Platform/CryptoKit/Signing.hpp"
#include "Platform/Foundation/AsciiText.hpp"
#include "Platform/Foundation/Base64.hpp"
#include "Platform/Foundation/Folders.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Basics/ProductHosts.hpp"
#include "Sources/Quendra/Basics/SelfTestChecks.hpp"
#include "Sources/Quendra/Updates/PreviousVersion.hpp"
#include "Sources/Quendra/Updates/PreviousVersionInstaller.hpp"
#include "Sources/Quendra/Updates/ProgressLine.hpp"
#include "Sources/Quendra/Updates/ReleaseChecks.hpp"
#include "Sources/Quendra/Updates/RollbackHelper.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace quendra::SelfTest {
namespace {

namespace fs = std::filesystem;
namespace PV = PreviousVersion;
namespace Installer = PreviousVersionInstaller;

// Fixture keys of our own: the "update key" below signs a stand-in of the 1.0.20 archive, the
// "test key" (made with the reference implementation of RFC 8032, not OpenSSL) signs the sample
// bytes. Neither is a real release key.
constexpr const char* kUpdateKey = "0wzFCFeNyMQWt6wA+WsbSNkBE97nwqan5SpwPPyBPTU=";
// The default signature of each Entry, there so that rows about other fields aren't dropped for
// their signature. signatureChecks uses it only over wrong or empty bytes, so nothing here expects
// it to verify.
constexpr const char* kReleaseSignature =
    "xOy0lFwaA4JyRRPtaJNkjQpR+qfMZVHLkWDo+YWdOsOmOb8nv/NnVRMR4WkXi+G3GswqEoAfl7sg+8wgmQXeDw==";
constexpr const char* kTestKey = "xql0HBnUB5cxHoVDRlO6kdrnpebQwGrSKZzhBW6rFYk=";
constexpr const char* kTestSignature =
    "j9F/hAWnNzZtMvgYfwHR13P6xHfJUr8aCSB4SYjtsWd3INuPB9c1yoj1yVz8PYzG0SffxE+GDf10MO9JogrYBQ==";
// kTestSignature covers exactly these bytes, the final newline included. Changing one character
// makes the check that must pass fail.
constexpr const char* kSampleBytes = "Quendra rollback self-test DMG stand-in\n";
// Ends in a slash, so paths are appended without one, as in "d/rollback/1.0.20".
constexpr const char* kServer = "http://127.0.0.1:8765/";
// The running version for most rows. Entries have to be older than this to be offered, so raising
// or lowering it changes which rows survive.
constexpr const char* kCurrent = "1.0.21";

// One check line under the suite's infix, compared by printed form.
void check(const std::string& name, const std::string& got, const std::string& want, int& failures) {
    expectString("rollback: " + name, got, want, failures);
}

// Two texts a and b print as ["a", "b"], and an empty list as []. Quotes inside a text aren't
// escaped, which is fine for comparing because both sides go through the same function.
std::string listed(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) out += (i ? ", \"" : "\"") + texts[i] + "\"";
    return out + "]";
}

// One reply entry in the service's field order; only what a row changes differs.
struct Entry {
    // Not explicit, so a row can be written as {"1.0.20"} and take the defaults for the rest.
    // `length` and `note` hold raw JSON: a length stays an unquoted number, and a note must bring
    // its own quotes.
    Entry(std::string version, std::string signature = kReleaseSignature, std::string length = "16126177",
          std::optional<std::string> url = std::nullopt, std::string note = "null")
        : version(std::move(version)), signature(std::move(signature)), length(std::move(length)),
          url(std::move(url)), note(std::move(note)) {}
    std::string version, signature, length;
    std::optional<std::string> url;
    std::string note;
};

std::string entryJSON(const Entry& entry) {
    const std::string url = entry.url.value_or(std::string(kServer) + "d/rollback/" + entry.version);
    return "{\"version\":\"" + entry.version + "\",\"build\":\"202610301810\",\"published_at\":\"2026-11-07T08:30:00.000Z\","
           "\"url\":\"" + url + "\",\"length\":" + entry.length + ",\"ed_signature\":\"" + entry.signature +
           "\",\"note\":" + entry.note + "}";
}

std::string reply(const std::vector<Entry>& entries) {
    std::string joined;
    // The comma goes before each entry except the first. With no entries the result is
    // {"versions":[]}, a valid but empty reply.
    for (const auto& entry : entries) joined.append(joined.empty() ? "" : ",").append(entryJSON(entry));
    return "{\"versions\":[" + joined + "]}";
}

// Takes a plain status, so the row for a missing reply has to call PV::outcome itself with an
// empty optional.
PV::Outcome answer(int status, std::optional<std::string> body, const std::string& current = kCurrent) {
    return PV::outcome(status, body, current);
}

// An outcome that isn't a list becomes a single text such as "none". A failed check then prints
// what came back instead of an empty list.
std::vector<std::string> versionsOf(const PV::Outcome& outcome) {
    if (auto* versions = std::get_if<PV::Versions>(&outcome)) {
        std::vector<std::string> out;
        for (const auto& item : versions->items) out.push_back(item.version);
        return out;
    }
    return {PV::describe(outcome)};
}

// Sends one entry whose note is two spaces. "?" means no list came back at all, while "nil" means
// the entry was kept and its note dropped, so the two can't be confused.
std::string decodedNote(const std::string& signature) {
    auto outcome = answer(200, reply({{"1.0.20", signature, "16126177", std::nullopt, "\"  \""}}));
    auto* versions = std::get_if<PV::Versions>(&outcome);
    if (!versions) return "?";
    return versions->items[0].note.value_or("nil");
}

bool allSayNothingChanged(const std::vector<std::string>& texts) {
    for (const auto& text : texts)
        if (foundation::asciiLowercased(text).find("nothing was changed") == std::string::npos) return false;
    return true;
}

// Covers how a status and body become a list, "none" or "offline", and which entries of a list are
// kept. The first reply is checked field by field, the later ones by version, note or outcome.
void replyChecks(int& failures) {
    const auto first = answer(200, reply({{"1.0.20"}}));
    check("200 with 1.0.20 offers 1.0.20", listed(versionsOf(first)), listed({"1.0.20"}), failures);
    if (auto* versions = std::get_if<PV::Versions>(&first)) {
        const auto& item = versions->items[0];
        check("decoded: length, signature, build, date, url, no note",
              listed({std::to_string(item.length), item.edSignature, item.build.value_or("nil"),
                             item.publishedAt.value_or("nil"), item.url.absoluteString(), item.note.value_or("nil")}),
              listed({"16126177", kReleaseSignature, "202610301810", "2026-11-07T08:30:00.000Z",
                             std::string(kServer) + "d/rollback/1.0.20", "nil"}),
              failures);
    } else {
        // Reached only when the reply wasn't read as a list. The comparison then fails, so the
        // missing details are counted rather than passed over.
        check("decoded: one item", PV::describe(first), "versions([1.0.20])", failures);
    }
    // The rows draw the line between the two answers: 400, 404 and an empty list mean there is
    // nothing to offer, while 500, 503, no reply and a 200 with an unreadable body mean the
    // service couldn't be asked.
    const struct {
        const char* name;
        std::optional<int> status;
        std::optional<std::string> body;
        const char* want;
    } statuses[] = {
        {"200 with [] is none", 200, reply({}), "none"},
        {"404 (route not deployed) is none", 404, "Not found", "none"},
        {"400 is none", 400, "{\"error\":\"bad_request\"}", "none"},
        {"503 is offline", 503, std::nullopt, "offline"},
        {"500 is offline", 500, std::nullopt, "offline"},
        {"no reply (offline, timeout) is offline", std::nullopt, std::nullopt, "offline"},
        {"200 that isn't the contract's JSON is offline", 200, "<html>", "offline"},
    };
    for (const auto& row : statuses)
        check(row.name, PV::describe(PV::outcome(row.status, row.body, kCurrent)), row.want, failures);

    // 1.0.15 appears twice, first with a note and later without. The expected result has it once
    // with its note, so the first of two equal versions wins.
    const auto several = answer(200, reply({{"1.0.9"},
                                            {"1.0.15", kReleaseSignature, "16126177", std::nullopt,
                                             "\"Known good for the Bluetooth mic issue\""},
                                            {"1.0.20"},
                                            {"1.0.15"}}));
    // Compared as text, "1.0.9" would come before "1.0.15" in a newest-first list; as numbers, 15
    // is greater than 9.
    check("several: newest first by version number (1.0.15 before 1.0.9), one per version",
          listed(versionsOf(several)), listed({"1.0.20", "1.0.15", "1.0.9"}), failures);
    std::vector<std::string> notes;
    if (auto* versions = std::get_if<PV::Versions>(&several))
        for (const auto& item : versions->items) notes.push_back(item.note.value_or("-"));
    check("several: each keeps its note", listed(notes),
          listed({"-", "Known good for the Bluetooth mic issue", "-"}), failures);
    // 1.0.21 equals the running version and 1.0.22 is newer, so only 1.0.17 remains.
    check("not older than current is never offered (same and newer dropped)",
          listed(versionsOf(answer(200, reply({{"1.0.21"}, {"1.0.22"}, {"1.0.17"}})))), listed({"1.0.17"}),
          failures);
    check("only same-or-newer: none", PV::describe(answer(200, reply({{"1.0.21"}}))), "none", failures);
    // Each of the first three entries has a single defect: "AAAA" decodes to 3 bytes where an
    // Ed25519 signature has 64, a length of 0, and an ftp address. The last entry is sound and
    // shows that one bad entry doesn't discard the others.
    check("an entry without a usable signature, length or url is dropped",
          listed(versionsOf(answer(200, reply({{"1.0.19", "AAAA"},
                                                       {"1.0.18", kReleaseSignature, "0"},
                                                       {"1.0.17", kReleaseSignature, "16126177", "ftp://127.0.0.1/x"},
                                                       {"1.0.16"}})))),
          listed({"1.0.16"}), failures);
    check("a blank note is no note", decodedNote(kReleaseSignature), "nil", failures);
    // The suffix must not disturb the comparison: 1.0.20 still has to count as older than "1.0.21
    // test".
    check("a test build's version ('1.0.21 test') still counts as 1.0.21",
          listed(versionsOf(answer(200, reply({{"1.0.20"}}), "1.0.21 test"))), listed({"1.0.20"}), failures);
}

// Compares the wording of the settings row, the confirmation, the two dead ends and the manual
// download with literal texts. A change of wording therefore has to be made here as well. The
// sample versions show where each text puts the running and the chosen one.
void sheetChecks(int& failures) {
    check("row title", PV::Texts::rowTitle, "Install a previous version", failures);
    check("row subtitle", PV::Texts::rowSubtitle,
          "Only if an update causes a problem. Your settings and dictionary stay.", failures);
    check("button", PV::Texts::button, "Install Previous Version…", failures);
    check("button while asking (v3)", PV::Texts::buttonAsking, "Looking for versions…", failures);
    check("section", PV::Texts::section, "Previous version", failures);
    check("B: title", PV::confirmTitle("1.0.17"), "Go back to Quendra 1.0.17?", failures);
    // 16,126,177 bytes are 16.1 million, shown as 16 MB without a decimal.
    check("B: lead with the size in MB (v3)", PV::confirmText("1.0.21", "1.0.20", 16'126'177),
          "You're on 1.0.21. Quendra will download 1.0.20 (16 MB), install it and restart. It takes about "
          "half a minute.",
          failures);
    check("B: what stays (v3)", PV::replaceText("1.0.21"),
          "Your settings, dictionary and history stay. 1.0.21 goes to the Trash. Automatic updates will skip "
          "1.0.21 and offer the next new version.",
          failures);
    check("B: buttons", listed({PV::Texts::cancel, PV::restartLabel("1.0.17")}),
          listed({"Cancel", "Restart as 1.0.17"}), failures);
    check("C: none", listed({PV::Texts::noneTitle, PV::Texts::noneExplanation, PV::Texts::contactSupport, PV::Texts::ok}),
          listed({"No eligible versions at this time.",
                         "If something stopped working after an update, Get Help or our support page can sort it out.",
                         "Contact Support", "OK"}),
          failures);
    // Unlike the "none" sheet, this one offers another try, since a lost connection may come back.
    check("C: offline", listed({PV::offlineText(), PV::Texts::tryAgain, PV::Texts::cancel}),
          listed({"Couldn't reach quendra.app. Check your connection and try again.", "Try Again", "Cancel"}),
          failures);
    // These parts make up one sheet: title, header, release name, date with size, and button. The
    // false passed to listHeader gives the wording for a single version.
    check("fallback: v1 sheet",
          listed({PV::Texts::fallbackTitle, PV::listHeader("1.0.19", false), PV::releaseName("1.0.17"),
                         PV::subtitle("2026-11-06T02:00:00Z", 16'126'177), PV::Texts::download}),
          listed({"Download a previous version", "You're on 1.0.19. This version is the last one before it:",
                         "Quendra 1.0.17", "Released 6 Nov 2026 · 16 MB", "Download"}),
          failures);
    check("fallback: what to do (v3)", PV::fallbackText("1.0.21"),
          "It saves to Downloads. Then quit Quendra, open the file and drag Quendra into Applications to "
          "replace this version. Automatic updates will skip 1.0.21 and offer the next new version.",
          failures);
    check("fallback: after saving, with the full stop (v3)",
          listed({PV::savedText("Quendra-1.0.20.tar.gz"), PV::Texts::reveal}),
          listed({"Quendra-1.0.20.tar.gz is in Downloads. Quit Quendra, open the file and drag Quendra into "
                         "Applications.",
                         "Show in Files"}),
          failures);
    check("after install: how to get the replaced version back (owner #68599)", PV::getBackCaption("1.0.21"),
          "Want 1.0.21 back later? Use Check for Updates… or download it from quendra.app.", failures);
}

// Pairs each failure kind with its full sentence. Only the "not available" and "cannot set up"
// lines contain the version, yet all are asked for with 1.0.20.
void failureLineChecks(int& failures) {
    const struct {
        const char* name;
        PV::FailureKind kind;
        const char* want;
    } rows[] = {
        {"fail: no temp folder", PV::FailureKind::noRoom, "There's no room for the download on this computer. Nothing was changed."},
        {"fail: download cut off", PV::FailureKind::downloadUnfinished,
         "The download didn't finish. Check your connection and try again. Nothing was changed."},
        {"fail: download couldn't be kept", PV::FailureKind::downloadNotKept,
         "The download couldn't be saved on this computer. Nothing was changed."},
        {"fail: server didn't send the file", PV::FailureKind::notAvailable,
         "1.0.20 isn't available to download right now. Try again later. Nothing was changed."},
        {"fail: wrong size", PV::FailureKind::incomplete, "The download was incomplete, so nothing was changed. Try again."},
        {"fail: no update key", PV::FailureKind::noKey,
         "This copy of Quendra can't check downloads, so nothing was changed. Please contact support."},
        {"fail: update signature, no app, unsigned, broken, Team ID, notarization (one line)", PV::FailureKind::notGenuine,
         "The download didn't check out, so nothing was changed. If it happens again, please contact support."},
        {"fail: different bundle id", PV::FailureKind::otherApp,
         "The download was a different app, so nothing was changed. Please contact support."},
        {"fail: wrong version inside", PV::FailureKind::wrongVersion,
         "The download was the wrong version, so nothing was changed. Please contact support."},
        {"fail: DMG won't open", PV::FailureKind::cannotOpen,
         "The download couldn't be opened, so nothing was changed. Try again."},
        {"fail: copy out failed, nothing staged", PV::FailureKind::cannotSetUp,
         "1.0.20 couldn't be set up, so nothing was changed. Try again."},
        {"fail: helper didn't start", PV::FailureKind::installerDidNotStart,
         "The installer couldn't start, so nothing was changed. Try again."},
        {"fail: Downloads not writable", PV::FailureKind::downloadsNotWritable,
         "It couldn't be saved to your Downloads folder. Nothing was changed."},
    };
    for (const auto& row : rows) check(row.name, PV::failureText(row.kind, "1.0.20"), row.want, failures);
    // The count is compared with 13, the number of rows above, so a line added to failureTexts
    // fails here until it gets a row of its own.
    const auto texts = PV::failureTexts();
    bool anyOldPrefix = false;
    for (const auto& text : texts) anyOldPrefix = anyOldPrefix || text.rfind("Nothing changed:", 0) == 0;
    check("fail: 13 lines, each says nothing was changed, none starts 'Nothing changed:'",
          listed({std::to_string(texts.size()), allSayNothingChanged(texts) ? "true" : "false",
                         anyOldPrefix ? "true" : "false"}),
          listed({"13", "true", "false"}), failures);
    // The failure's own line already says that nothing was changed, so nothingChanged must not add
    // to it.
    check("an install error shows its line as it is",
          PV::nothingChanged(PV::failure(PV::FailureKind::incomplete)),
          "The download was incomplete, so nothing was changed. Try again.", failures);
}

// Checks the progress line for each stage, then the byte counts on their own. An install in place
// has three steps and three bar segments; the download-only fallback has two of each.
void progressChecks(int& failures) {
    // The printed order is label, byte text or "-", then one word per bar segment.
    auto texts = [](const PV::Stage& stage, bool inPlace) { return listed(PV::lineTexts(PV::line(stage, inPlace, "1.0.20"))); };
    // The fill is bytes received over the total: 8 of 16 million gives 50%, and 11 of 16 million
    // is 68.75%, shown as 69%. Without a total there is nothing to divide by, so the segment is
    // "busy" instead.
    const struct {
        const char* name;
        PV::Stage stage;
        bool inPlace;
        std::vector<std::string> want;
    } lines[] = {
        {"frame 1: Step 1 of 3: Downloading, MB, bar = bytes received", PV::Downloading{8'000'000, 16'000'000}, true,
         {"Step 1 of 3: Downloading", "8.0 of 16 MB", "fill 50%", "empty", "empty"}},
        {"frame 2: Step 2 of 3: Verifying the download (owner's word), stripes", PV::Verifying{}, true,
         {"Step 2 of 3: Verifying the download", "-", "full", "busy", "empty"}},
        {"frame 3: Step 3 of 3: Installing", PV::Installing{}, true, {"Step 3 of 3: Installing", "-", "full", "full", "busy"}},
        {"frame 4: Restarting as 1.0.20…", PV::Restarting{}, true, {"Restarting as 1.0.20…", "-", "full", "full", "full"}},
        {"fallback: Step 1 of 2: Downloading", PV::Downloading{11'000'000, 16'000'000}, false,
         {"Step 1 of 2: Downloading", "11.0 of 16 MB", "fill 69%", "empty"}},
        {"fallback: Step 2 of 2: Verifying the download", PV::Verifying{}, false,
         {"Step 2 of 2: Verifying the download", "-", "full", "busy"}},
        {"download with no known total: MB only, stripes", PV::Downloading{12'400'000, 0}, true,
         {"Step 1 of 3: Downloading", "12.4 MB", "busy", "empty", "empty"}},
    };
    for (const auto& row : lines) check(row.name, texts(row.stage, row.inPlace), listed(row.want), failures);
    using Installer::progressText;
    check("12.4 of 48 MB", progressText(12'400'000, 48'000'000), "12.4 of 48 MB", failures);
    // The limit lies at half a tenth: 12.35 goes up to 12.4, and one byte less stays at 12.3.
    check("rounding: 12,350,000 bytes is 12.4, 12,349,999 is 12.3",
          listed({progressText(12'350'000, 48'000'000), progressText(12'349'999, 48'000'000)}),
          listed({"12.4 of 48 MB", "12.3 of 48 MB"}), failures);
    check("start: 0.0 of 16 MB", progressText(0, 16'126'177), "0.0 of 16 MB", failures);
    // 16.08 would round to 16.1, more than the 16 shown as the total, so the received part is held
    // at 16.0.
    check("never more than the total it shows: 16,080,000 of 16,126,177 reads 16.0 of 16",
          progressText(16'080'000, 16'126'177), "16.0 of 16 MB", failures);
    // Once everything has arrived the decimal goes, and bytes beyond the total don't raise the
    // number: 17,000,000 still reads 16.
    check("complete (or past the total): 16 of 16 MB",
          listed({progressText(16'126'177, 16'126'177), progressText(17'000'000, 16'126'177)}),
          listed({"16 of 16 MB", "16 of 16 MB"}), failures);
    // Neither 0 nor -1 counts as a total, so the "of" part is left out.
    check("unknown total (0 or -1): MB received only",
          listed({progressText(12'400'000, 0), progressText(12'400'000, -1)}), listed({"12.4 MB", "12.4 MB"}),
          failures);
}

// Runs the real finishInPlace with two recording callbacks in place of the helper and the store.
// The joined step names prove both which steps ran and in what order.
void installStepChecks(int& failures) {
    const struct {
        const char* name;
        bool helperStarts;
        std::vector<std::string> want;
    } rows[] = {
        {"helper fails to start: no skip written, and the line is true", false,
         {"handOver", "The installer couldn't start, so nothing was changed. Try again."}},
        {"helper started: the skip is written after it", true, {"handOver,skip", "none"}},
    };
    for (const auto& row : rows) {
        std::vector<std::string> steps;
        // Stays "none" unless an exception arrives, so the second row also proves that nothing was
        // thrown.
        std::string shown = "none";
        try {
            Installer::finishInPlace(
                [&] {
                    // Recorded before the throw, so the failing row still shows that the hand-over
                    // was tried and that "skip" didn't follow.
                    steps.push_back("handOver");
                    if (!row.helperStarts) throw PV::failure(PV::FailureKind::installerDidNotStart);
                },
                [&] { steps.push_back("skip"); });
        } catch (const std::exception& error) {
            shown = PV::nothingChanged(error);
        }
        std::string joined;
        for (const auto& step : steps) joined += (joined.empty() ? "" : ",") + step;
        check(row.name, listed({joined, shown}), listed(row.want), failures);
    }
}

// Gathers texts for the wording rules in textRuleChecks. Placeholder arguments such as "x" and 1
// will do, because the rules look at the fixed wording. A new text is covered only once it is
// added here.
std::vector<std::string> onScreenTexts() {
    std::vector<std::string> texts = {PV::Texts::rowTitle, PV::Texts::rowSubtitle, PV::Texts::button,
                                      PV::Texts::buttonAsking, PV::confirmText("1.0.21", "1.0.20", 1),
                                      PV::replaceText("1.0.21"), PV::Texts::noneExplanation, PV::offlineText(),
                                      PV::fallbackText("1.0.21"), PV::savedText("x"), PV::getBackCaption("1.0.21")};
    for (const auto& text : PV::failureTexts()) texts.push_back(text);
    const PV::Stage stages[] = {PV::Downloading{1, 2}, PV::Verifying{}, PV::Installing{}, PV::Restarting{}};
    // Four stages in two modes give 8 labels. Both modes are needed because the step count in the
    // label differs between them.
    for (const auto& stage : stages)
        for (bool inPlace : {true, false}) texts.push_back(PV::line(stage, inPlace, "1.0.20").label);
    return texts;
}

// Collects the offending texts instead of a yes or no, so a failed check prints the sentence to
// change.
void textRuleChecks(int& failures) {
    std::vector<std::string> dashes, security;
    for (const auto& text : onScreenTexts()) {
        if (text.find("—") != std::string::npos) dashes.push_back(text);
        const std::string lower = foundation::asciiLowercased(text);
        // These are matched as parts of words in lowercased text: "notari" finds both notarized
        // and notarization, but "ours" would also find "hours" and "sign" would find "design".
        for (const char* word : {"ours", "sign", "team id", "notari"})
            if (lower.find(word) != std::string::npos) {
                security.push_back(text);
                // One hit is enough; without the break, a text with two of the words would be
                // listed twice.
                break;
            }
    }
    check("no em dashes in any of it", listed(dashes), "[]", failures);
    check("no security talk on screen (ours, signed, Team ID, notarized)", listed(security), "[]", failures);
    check("no other platform's words on screen", listed(PlatformWords::textsWithOtherPlatformWords(onScreenTexts())), "[]",
          failures);
}

void sizeAndDateChecks(bool red, int& failures) {
    // With the red switch on, the expected value is deliberately wrong, 17 instead of 16. This
    // shows that a mismatch really is reported and makes the run fail.
    check("1.0.20's 16,126,177 bytes read 16 MB", PV::megabytes(16'126'177), red ? "17" : "16", failures);
    // One byte would round to 0 MB, so the size has a lower limit of 1.
    check("a tiny file reads 1 MB, not 0", PV::megabytes(1), "1", failures);
    // The second time is one second before midnight UTC and must stay on 6 Nov, so the local time
    // zone may not shift the day. Text that isn't a date gives no value.
    check("released date, with and without fractional seconds",
          listed({PV::displayDate("2026-11-07T08:30:00.000Z").value_or("nil"),
                         PV::displayDate("2026-11-06T23:59:59Z").value_or("nil"), PV::displayDate("soon").value_or("nil")}),
          listed({"7 Nov 2026", "6 Nov 2026", "nil"}), failures);
}

// Tries signature checking with a fixed key and signature made elsewhere, and with a pair
// generated on the spot. The first shows agreement with another implementation, the second that
// signing and checking fit together.
void signatureChecks(int& failures) {
    using Installer::edSignatureValid;
    std::string sample = kSampleBytes;
    std::string flipped = sample;
    // Changes only the lowest bit of the first byte, turning "Q" into "P".
    flipped[0] = char(flipped[0] ^ 1);
    std::string fabricated(4096, '\0');
    // Fills 4096 bytes with 0 to 250 over and over, so the data contains zero bytes and would be
    // cut short if it were handled as a C string.
    for (size_t i = 0; i < fabricated.size(); ++i) fabricated[i] = char(i % 251);
    // Both stay empty if generating or signing fails. The row that expects the new pair to pass
    // then fails, so such an error isn't hidden.
    std::string madeSignature, madeKey;
    if (auto pair = cryptokit::ed25519GenerateKeyPair()) {
        madeKey = foundation::base64Encoded(pair->publicKey);
        if (auto signature = cryptokit::ed25519Sign(pair->privateKey, fabricated))
            madeSignature = foundation::base64Encoded(*signature);
    }
    // The results are worked out while this table is built, so the keys and signatures above have
    // to be ready first. In the malformed row, "AAAA" is too short for a signature, the empty key
    // has no bytes and "!!" isn't Base64.
    const struct {
        const char* name;
        std::vector<bool> got, want;
    } rows[] = {
        {"real 1.0.20 signature over the wrong bytes fails", {edSignatureValid("not the 1.0.20 dmg", kReleaseSignature, kUpdateKey)}, {false}},
        {"real 1.0.20 signature over nothing fails", {edSignatureValid("", kReleaseSignature, kUpdateKey)}, {false}},
        {"a signature from another Ed25519 implementation passes", {edSignatureValid(sample, kTestSignature, kTestKey)}, {true}},
        {"one flipped bit fails", {edSignatureValid(flipped, kTestSignature, kTestKey)}, {false}},
        {"the right signature with our real key (the wrong key) fails", {edSignatureValid(sample, kTestSignature, kUpdateKey)}, {false}},
        {"a fabricated keypair: sign then verify passes", {edSignatureValid(fabricated, madeSignature, madeKey)}, {true}},
        {"a fabricated signature against the real key fails", {edSignatureValid(fabricated, madeSignature, kUpdateKey)}, {false}},
        {"malformed signature or key fails",
         {edSignatureValid(fabricated, "AAAA", madeKey), edSignatureValid(fabricated, madeSignature, ""),
          edSignatureValid(fabricated, madeSignature, "!!")},
         {false, false, false}},
    };
    auto bools = [](const std::vector<bool>& values) {
        std::string out = "[";
        for (size_t i = 0; i < values.size(); ++i) out += std::string(i ? ", " : "") + (values[i] ? "true" : "false");
        return out + "]";
    };
    for (const auto& row : rows) check(row.name, bools(row.got), bools(row.want), failures);
}

// Checks how the address of the version list is chosen and that the running version and build are
// added to it as query values.
void addressChecks(int& failures) {
    const std::string host(ProductHosts::updateService);
    // Dereferenced without a test, which relies on the built-in host name forming a valid URL.
    const auto base = *network::URL::parse("https://" + host + "/");
    check("no override: " + host + "/v1/previous-versions with current and build",
          PV::listURL(std::nullopt, base, kCurrent, "202611080900").absoluteString(),
          "https://" + host + "/v1/previous-versions?current=1.0.21&build=202611080900", failures);
    // An override replaces the whole address up to the query, path included, which is why the path
    // is part of this text. The query is added to it just the same.
    const std::string local = std::string(kServer) + "v1/previous-versions";
    check("the previousVersionsURL override wins", PV::listURL(local, base, kCurrent, "7").absoluteString(),
          local + "?current=1.0.21&build=7", failures);
    // Text that can't be used as a URL falls back to the normal service. Comparing the host is
    // enough to show which address was taken.
    check("an override that isn't a URL is ignored", PV::listURL("not a url", base, kCurrent, "7").host(), host,
          failures);
    // Both keys are written out in full, because a preference stored under one name isn't found
    // under another.
    check("override key name", PV::kOverrideKey, "previousVersionsURL", failures);
    check(std::string(Installer::kUpdaterName) + " skip key", Installer::kSkipKey, "SUSkippedVersion", failures);
}

// Tests the decision alone, without a store. Builds here are digits in date order, so
// "202610301810" is older than "202611080900" and "202612010000" is newer.
void skipChecks(int& failures) {
    const std::string build = "202611080900";
    check("skip: written when unset, or when it holds an older build",
          listed({Installer::skipNeeded(std::nullopt, build) ? "true" : "false",
                         Installer::skipNeeded("", build) ? "true" : "false",
                         Installer::skipNeeded("202610301810", build) ? "true" : "false"}),
          listed({"true", "true", "true"}), failures);
    check("skip: kept when it already covers this build (same or newer skipped)",
          listed({Installer::skipNeeded("202611080900", build) ? "true" : "false",
                         Installer::skipNeeded("202612010000", build) ? "true" : "false"}),
          listed({"false", "false"}), failures);
}

// Starts from an install that qualifies and spoils one fact at a time, so each "false" can be
// traced to a single condition.
void inPlaceChecks(int& failures) {
    // The UUID gives every run its own folder, so runs at the same time don't disturb each other
    // and the removal at the end deletes only this one.
    const fs::path root = foundation::Folders::temporary() / ("qdr-rollback-selftest-" + foundation::UUID().uuidString());
    std::error_code ignored;
    fs::create_directories(root / "apps" / "Quendra" / "bin", ignored);
    { std::ofstream(root / "apps" / "Quendra" / "bin" / "quendra") << "#!/bin/sh\n"; }
    Installer::Running running;
    running.installFolder = root / "apps" / "Quendra";
    const auto own = Installer::installFacts(running, running.installFolder / "bin" / "quendra");
    // Same install, but the program runs from outside its bin folder.
    const auto elsewhere = Installer::installFacts(running, root / "quendra");
    auto otherOwner = own;
    // One more than the real owner is sure to be a different user id.
    otherOwner.owner = own.owner.value_or(0) + 1;
    auto readOnlyParent = own;
    readOnlyParent.parentWritable = false;
    const unsigned user = ::getuid();
    auto word = [&](const Installer::InstallFacts& facts) { return Installer::canReplaceInPlace(facts, user) ? "true" : "false"; };
    check("in place only for an install the user owns in a folder they can write, run from its bin/quendra",
          listed({word(own), word(elsewhere), word(otherOwner), word(readOnlyParent)}),
          listed({"true", "false", "false", "false"}), failures);
    fs::remove_all(root, ignored);
}

// Looks for fragments in the script's text without running it. This catches a dropped or reworded
// line, but not whether the script works as a whole.
void scriptChecks(int& failures) {
    const std::string& script = Installer::helperScript();
    auto holds = [&](std::vector<std::string> fragments) {
        std::vector<std::string> found;
        for (const auto& fragment : fragments) found.push_back(script.find(fragment) != std::string::npos ? "true" : "false");
        return listed(found);
    };
    // The two numbers are checked together because the limit is their product: 120 x 0.25 s = 30
    // s, the time named in the message.
    check("helper: waits at most 30 s (120 x 0.25 s) and gives up changing nothing",
          holds({"for i in {1..120}", "/bin/sleep 0.25", "didn't quit within 30 s; nothing changed"}),
          listed({"true", "true", "true"}), failures);
    check("helper: only ever deletes its own Quendra-rollback-* folder",
          holds({"\"${work##*/}\" == Quendra-rollback-*"}), listed({"true"}), failures);
    // The && chain matters: the info file is deleted and the old copy reopened only once it is
    // back in place.
    check("helper: puts the current app back if the older one can't go in",
          holds({"/bin/mv -T -- \"$dest\" \"$current\" && /bin/rm -f -- \"$info\" && relaunch \"$current\""}),
          listed({"true"}), failures);
    // The doubled backslash stands for the two characters \n in the script, where printf turns
    // them into a line break.
    check("helper: trashes into the freedesktop Trash with its info file",
          holds({"/Trash\"", "[Trash Info]\\nPath=%s\\nDeletionDate=%s\\n"}), listed({"true", "true"}), failures);
}

}  // namespace

// Runs all groups even after a failure, so one run shows every mismatch. The groups share nothing
// but the counter, so their order only affects the order of the output.
bool rollbackChecks() {
    const char* redSwitch = std::getenv("QUENDRA_ROLLBACK_RED");
    // Only the exact value "1" turns the switch on; unset, empty or any other text leaves it off.
    const bool red = redSwitch && std::string(redSwitch) == "1";
    int failures = 0;
    replyChecks(failures);
    sheetChecks(failures);
    failureLineChecks(failures);
    progressChecks(failures);
    installStepChecks(failures);
    textRuleChecks(failures);
    sizeAndDateChecks(red, failures);
    signatureChecks(failures);
    addressChecks(failures);
    skipChecks(failures);
    inPlaceChecks(failures);
    scriptChecks(failures);
    print(failures == 0 ? "rollback: all passed\n" : "rollback: " + std::to_string(failures) + " FAILED\n");
    return failures == 0;
}

}  // namespace quendra::SelfTest
