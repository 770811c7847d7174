/*
 * Decides whether a second model is to be compared and keeps each comparison as one JSON line in a
 * log file. An entry is turned into text first and only then appended under a lock.
 */
#include "Sources/Quendra/Transcription/ModelCompare.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"
#include "Sources/Quendra/Settings/SpeechModelName.hpp"

#include <mutex>

namespace quendra::ModelCompare {
namespace fs = std::filesystem;
namespace {

// Writes only the object, so the caller must have written its key just before. A missing
// confidence leaves the key out instead of writing null.
void writeResult(foundation::JSONWriter& writer, const Result& result) {
    writer.beginObject();
    writer.key("model").value(result.model);
    writer.key("text").value(result.text);
    writer.key("ms").value(result.ms);
    if (result.confidence) writer.key("confidence").value(*result.confidence);
    writer.endObject();
}

}  // namespace

std::string Entry::jsonLine() const {
    foundation::JSONWriter writer(foundation::JSONWriter::Layout::compact);
    writer.beginObject();
    writer.key("date").value(foundation::iso8601UTC(date));
    writer.key("app").value(app);
    writer.key("audio").value(audio);
    writer.key("typed");
    writeResult(writer, typed);
    writer.key("compared");
    writeResult(writer, compared);
    writer.endObject();
    return writer.finish();
}

std::string label(velomir::AsrModelVersion version) {
    return version == velomir::AsrModelVersion::ultra ? "ultra" : "v3";
}

std::optional<velomir::AsrModelVersion> configuredModel() {
    return configuredModel(SpeechModel::Places::standard());
}

// An unset or unknown name gives nullopt, and so does the model already used for dictation, since
// comparing it with itself would tell nothing.
std::optional<velomir::AsrModelVersion> configuredModel(const SpeechModel::Places& places) {
    auto version = speechModelNamed(places.defaults.string("compareModel"));
    if (!version || *version == chosenSpeechModel(places)) return std::nullopt;
    return version;
}

fs::path logFile() { return SideFiles::appFolder() / "model-compare.jsonl"; }

void append(const Entry& entry) { append(entry, logFile()); }

void append(const Entry& entry, const fs::path& file) {
    // The line is complete, newline included, before the lock is taken, so an entry that fails to
    // serialize never touches the file.
    std::string line;
    try {
        line = entry.jsonLine() + "\n";
    } catch (const std::exception&) {
        return;  // a value JSON cannot hold: this line only is lost
    }
    // One mutex serves every file passed in, so two threads cannot mix their lines; it does not
    // hold back another process.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // Created when missing, readable by the user only (it holds dictated text); a file there
    // that cannot be opened is never replaced by one line.
    foundation::appendCreatingIfMissing(file, line, 0600);
}

}  // namespace quendra::ModelCompare
