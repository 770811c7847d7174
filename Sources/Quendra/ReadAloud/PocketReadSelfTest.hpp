#pragma once
// The natural-reading suite of the self-test mode: how a text is cut into pieces, how the read
// loop gets past a voice that fails, the reading voice's texts and reply clips, and how the
// player behaves on a recording output when the device changes, nothing plays, the voice is slow
// or the route changes mid-sentence. No model, no audio device, no real time: the voice is a
// script, the output a `FakeOutput`, the clock moved by hand. Ends with "pocket read selftest:
// all passed" or "pocket read selftest: <n> FAILED".
#include <filesystem>

namespace quendra::PocketRead {

bool selfTest();  // true when every check passed

// The groups, in the order of the suite; each adds its failed checks to `failures`.
void piecesChecks(int& failures);
void readLoopChecks(int& failures);
// Reply clips are saved in a fresh folder under the temporary folder, which `QUENDRA_CLIP_DIR`
// names from then on; the folder is returned for the clean-up.
std::filesystem::path voiceAndClipChecks(int& failures);
void playbackChecks(int& failures);

// Unsets QUENDRA_CLIP_DIR and removes the folder; a failure is ignored.
void pocketClipTestCleanup(const std::filesystem::path& folder);

}  // namespace quendra::PocketRead
