#pragma once
// The "Transcribe a File" window over TranscriptionJob::shared(): the drop zone (a dashed box,
// Choose File…, the speaker switch, the formats), the stage and its progress with Cancel, the
// failure with Choose Another File…, and the finished transcript with Copy, Export and New. Made
// once, kept when closed (the job keeps running), brought forward on every open.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace appkit {
class Panels;
class Pasteboard;
}  // namespace appkit

namespace quendra {
class TranscriptionJob;
}

namespace quendra::TranscribeWindow {

struct Services {
    TranscriptionJob& job;
    appkit::Pasteboard& pasteboard;
    appkit::Panels& panels;
};

// Once, before the first open.
void configure(Services services);
// Opens the window (made on the first call); with a file, starts transcribing it.
void showWindow(const std::optional<std::filesystem::path>& file = std::nullopt);
// A drop of these addresses: refused (false) while a file runs; else the first one starts when it
// is a local file, and the others are ignored.
bool handleDrop(TranscriptionJob& job, const std::vector<std::string>& urls);
// The window once made; for tests.
QWidget* window();
void reset();

}  // namespace quendra::TranscribeWindow
