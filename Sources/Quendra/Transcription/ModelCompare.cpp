#include "Sources/Quendra/Transcription/ModelCompare.hpp"

#include "Platform/Foundation/FileIO.hpp"
#include "Platform/Foundation/JSONWriter.hpp"
#include "Platform/Foundation/UUID.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace quendra::ModelCompare {
namespace fs = std::filesystem;
namespace {

void writeResult(foundation::JSONWriter& writer, const Result& result) {
    writer.beginObject();
    writer.key("model").value(result.model);
    writer.key("text").value(result.text);
    writer.key("ms").value(result.ms);
    if (result.confidence) writer.key("confidence").value(*result.confidence);
    writer.endObject();
}

// Writes all of `bytes` to the open descriptor; false on any failure.
bool writeAll(int descriptor, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Makes `file` holding `bytes` only while nothing is there: the bytes go to a temporary file
// beside it, which is then linked in place (a link never replaces an existing file).
void createWhole(const fs::path& file, std::string_view bytes) {
    const fs::path temporary = file.parent_path() / ("." + file.filename().string() + "." +
                                                     foundation::UUID().uuidString() + ".tmp");
    foundation::writeFileAtomically(temporary, bytes);
    ::link(temporary.c_str(), file.c_str());
    std::error_code ignored;
    fs::remove(temporary, ignored);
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

std::optional<velomir::AsrModelVersion> configuredModel(const SpeechModel::Places& places) {
    auto version = model(places.defaults.string("compareModel"));
    if (!version || *version == chosenSpeechModel(places)) return std::nullopt;
    return version;
}

fs::path logFile() { return SideFiles::appFolder() / "model-compare.jsonl"; }

void append(const Entry& entry) { append(entry, logFile()); }

void append(const Entry& entry, const fs::path& file) {
    std::string line;
    try {
        line = entry.jsonLine() + "\n";
    } catch (const std::exception&) {
        return;  // a value JSON cannot hold: this line only is lost
    }
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (descriptor >= 0) {
        writeAll(descriptor, line);
        ::close(descriptor);
        return;
    }
    if (errno != ENOENT) return;  // there but not writable: never replaced by one line
    try {
        createWhole(file, line);
    } catch (const std::exception&) {
    }
}

}  // namespace quendra::ModelCompare
