/*
 * Turns the corrections found after a paste into JSON lines and adds them to a log file. append
 * drives the work: entries joins each correction with the app, the date and an undo flag worked
 * out against the dictionary, line serialises one entry, and the lines then go to the file in a
 * single call. No state is kept between calls, so the arguments alone decide what is written.
 */
#include "Sources/Quendra/Learning/ContextLog.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Unicode/UnicodeText.hpp"

namespace quendra::ContextLog {

namespace {

// Whether some entry replaced the typed `term` by the pasted `heard`: the user undid it.
bool turnsReplacementBack(const Learner::Correction& correction, const std::vector<DictionaryEntry>& dictionary) {
    // The roles cross over: an entry's term is compared with what was pasted, its heard forms with
    // what was typed. For an entry hello with the heard form Helo, the correction hello to helo
    // gives true and helo to hello gives false.
    for (const auto& entry : dictionary) {
        if (!unicode::equalIgnoringCase(entry.term, correction.heard)) continue;
        for (const auto& form : entry.heardForms())
            if (unicode::equalIgnoringCase(form, correction.term)) return true;
    }
    return false;
}

}  // namespace

std::vector<Entry> entries(const std::vector<Learner::Correction>& corrections, const std::string& app,
                           const std::vector<DictionaryEntry>& dictionary, foundation::Date date) {
    std::vector<Entry> made;
    for (const auto& correction : corrections)
        made.push_back(Entry{date, app, correction.heard, correction.term, correction.left, correction.right,
                             correction.everyday, turnsReplacementBack(correction, dictionary)});
    return made;
}

std::string line(const Entry& entry) {
    // Keys come out in the order of the calls below, and the test compares a whole line as text,
    // so a moved or added key changes the expected format.
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    writer.beginObject();
    writer.key("date").value(foundation::iso8601UTC(entry.date));
    writer.key("app").value(entry.app);
    writer.key("heard").value(entry.heard);
    writer.key("term").value(entry.term);
    writer.key("left").value(entry.left);
    writer.key("right").value(entry.right);
    writer.key("everyday").value(entry.everyday);
    writer.key("undo").value(entry.undo);
    writer.endObject();
    return writer.finish();
}

void append(const std::vector<Learner::Correction>& corrections, const std::string& app,
            const std::vector<DictionaryEntry>& dictionary, const std::filesystem::path& folder, foundation::Date now) {
    std::string batch;
    for (const auto& entry : entries(corrections, app, dictionary, now)) {
        try {
            // The line is complete before it is added, so an entry that throws leaves no partial
            // text in the batch.
            batch += line(entry) + "\n";
        } catch (const foundation::JSONWriteError&) {
            // An entry that cannot be written is left out.
        }
    }
    // Also the way out when every entry failed to serialise, not only when there were no
    // corrections.
    if (batch.empty()) return;
    foundation::appendCreatingIfMissing(folder / fileName, batch, 0600);
}

}  // namespace quendra::ContextLog
