#pragma once
// The natural voice's packs and loaded engines. A pack (one language, one voice) lives under the
// packs root (QUENDRA_POCKET_DIR, else the synthesis cache folder) in its Models folder. A Pocket
// pack is pocket-tts/<repoPath>/ with four model bundles and five constants files, installed only
// once its completion marker was written after a checked download. Where no Pocket pack is
// installed, English reads with Kokoro: the set the speech package makes from the public ONNX
// export (kokoro-82m-onnx, installed once complete with the voice's file). The owner
// loads an installed pack's engine once (concurrent callers share one load), is told when reads
// start and end, loads ahead of a read (prewarm), makes the missing ready-made reply clips after
// a read, and drops an engine 60 s after the last read ended (a main-loop timer) unless the voice
// is kept ready. Its tables sit behind one mutex, so any thread may call it; the operations that
// load block their caller and belong off the main loop. Lines go to the application log.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/ReadAloud/NaturalVoiceEngine.hpp"
#include "Velomir/TTS/Pocket/PocketTtsComputeUnits.hpp"
#include "Velomir/TTS/Pocket/PocketTtsLanguage.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation
namespace quendra {

struct ModelSources;
class Settings;

// The sampling temperature of every natural-voice session.
inline constexpr float kNaturalVoiceTemperature = 0.7f;

class PocketVoice {
public:
    enum class Engine { pocket, kokoro };
    struct Pack {
        std::string language;  // the key of every per-pack table
        velomir::PocketTtsLanguage pocket = velomir::PocketTtsLanguage::english;
        std::string voice;     // also the stem of "<voice>.safetensors" (Pocket), "<voice>.bin" (Kokoro)
        std::int64_t downloadBytes = 0;
        Engine engine = Engine::pocket;
        bool operator==(const Pack&) const = default;
    };

    // "missing or empty after download: <names>"
    class IncompleteDownload : public std::runtime_error {
    public:
        explicit IncompleteDownload(std::vector<std::string> files);
        const std::vector<std::string>& files() const noexcept { return files_; }

    private:
        std::vector<std::string> files_;
    };

    // A load started ahead of a read and not yet taken by one (times on the owner's clock).
    struct Prewarm {
        std::string reason;
        double started = 0;
        std::optional<double> ready;  // when the engine finished loading
    };

    // The one row: "en", english, "azelma", 371,548,535 bytes.
    static const std::map<std::string, Pack>& packs();
    static const Pack& english();
    // English by Kokoro in `voice` (a voice given as a file, else the set's af_heart): "en",
    // english, the export's 325,535,729 bytes.
    static Pack kokoro(const std::string& voice = kKokoroVoice);
    static constexpr const char* kKokoroVoice = "af_heart";
    // The pack that reads `language`: its Pocket pack when installed or when a mirror of the
    // product's model sets is given (QUENDRA_MODELS), else for English Kokoro in the voice the
    // settings name (naturalVoiceName, when that voice's file is in the set); nothing for a
    // language without a natural voice.
    static std::optional<Pack> readingPack(const std::string& language, const Settings& settings);
    // "Pocket" or "Kokoro", as the read's log lines name the engine.
    static std::string engineName(const Pack& pack) { return pack.engine == Engine::kokoro ? "Kokoro" : "Pocket"; }

    // QUENDRA_POCKET_DIR when set and not empty, else the synthesis cache folder (created).
    static std::filesystem::path packsFolder();
    static std::filesystem::path folder(const Pack& pack, const std::filesystem::path& root);
    static std::filesystem::path completionMarker(const std::filesystem::path& root, const Pack& pack);
    static std::set<std::string> constantsFiles(const std::string& voice);
    // The model bundles sorted, then "constants_bin/<file>" sorted: nine for english.
    static std::vector<std::filesystem::path> requiredFiles(const std::filesystem::path& root,
                                                            velomir::PocketTtsLanguage language,
                                                            const std::string& voice);
    // Pocket: the marker and every required file; Kokoro: the whole set and the voice's file.
    static bool isInstalled(const Pack& pack);
    // A file's size, a folder's regular files summed, nothing when missing.
    static std::optional<std::int64_t> sizeOnDisk(const std::filesystem::path& path);
    static std::vector<std::filesystem::path> missingFiles(const std::filesystem::path& root,
                                                           velomir::PocketTtsLanguage language,
                                                           const std::string& voice);
    static std::int64_t bytesOnDisk(const std::filesystem::path& root, velomir::PocketTtsLanguage language);
    // The bytes of the pack's folder under the packs root.
    static std::int64_t locatePack(const Pack& pack);
    // Whether a repository path belongs to the pack (other voices and variants do not).
    static bool isPackFile(const std::string& repositoryPath, velomir::PocketTtsLanguage language,
                           const std::string& voice);
    // Fetches the pack's files when not installed ("Natural voice: <language>" through
    // withModelSources: our model copy, then the fallback, each attempt with a base of its own),
    // checks them and writes the marker (never after a cancellation); an incomplete first attempt
    // is deleted and fetched once more. Kokoro's: the export fetched and the set made from it.
    // `progress` gets fractions 0...1. Blocks.
    static void download(const Pack& pack, const std::function<void(double)>& progress = {});
    static void download(const Pack& pack, const std::function<void(double)>& progress, const ModelSources& sources);
    // Removes the pack folder when its canonical path lies below the canonical packs root and ends
    // in the pack's repository path, else throws downloadFailed "refusing to delete <path>"; links
    // inside it are removed, never followed. A missing folder is no error.
    static void deletePack(velomir::PocketTtsLanguage language);
    // The pack's folder removed as above (Kokoro's set folder with what was fetched for it).
    static void deletePack(const Pack& pack);
    // Takes a Kokoro voice file (the maker's voices/<name>.bin) into the set and returns its
    // name; KokoroAneError for a file that is not a voice, modelNotLoaded when the set is not here.
    static std::string addKokoroVoice(const std::filesystem::path& file);

    // False only when QUENDRA_POCKET_VOICE is "0".
    static bool isAllowed();
    // QUENDRA_KEEP_VOICE_READY "1" or "0", else the keepVoiceReady setting. Main loop only.
    static bool keepReadyOverride();

    // QUENDRA_POCKET_UNITS ("cpu|gpu|ane|all" × 4) when it parses, else the GPU-preferred set.
    static velomir::PocketTtsComputeUnits computeUnits();
    static std::optional<velomir::PocketTtsComputeUnits> parseUnits(const std::string& text);
    static std::string unitsText(const velomir::PocketTtsComputeUnits& units);

    static constexpr int kIdleUnloadSeconds = 60;

    // Times with the dispatcher's clock; the idle unload is a timer of its main loop, clip making
    // and keep-ready loads run on a serial queue of its own.
    explicit PocketVoice(foundation::Dispatcher& dispatcher);
    ~PocketVoice();
    PocketVoice(const PocketVoice&) = delete;
    PocketVoice& operator=(const PocketVoice&) = delete;
    // The process's owner, on the system dispatcher; never destroyed.
    static PocketVoice& shared();

    // The loaded engine of the pack's language, or the one load in flight, or a new load
    // ("natural voice: <language> loaded in <s>s (units <units>)"; Kokoro's: "(kokoro)"); an
    // engine of the language's other kind is dropped first. A pack not installed is
    // modelNotFound "natural voice <language> not downloaded". Blocks.
    std::shared_ptr<NaturalVoiceEngine> manager(const Pack& pack);
    // Drops a loaded engine ("natural voice: <language> unloaded (<reason>)") with its pending
    // idle unload and prewarm record; nothing when it is not loaded.
    void unload(const std::string& language, const std::string& reason);
    // The loaded packs' languages, sorted.
    std::vector<std::string> loadedKeys();

    // A read of the pack starts: cancels its idle unload, takes its prewarm record and returns the
    // note for the log ("voice was warm (prewarmed 2.0 s earlier on <reason>, ready 1.0 s before
    // the read)", "voice still loading (...)", "voice was already loaded (no prewarm needed)",
    // "voice cold (no prewarm), loading it now").
    std::string warmReport(const std::string& language);
    // Its four notes.
    static std::string warmNote(double prewarmedSecondsAgo, const std::string& reason, double readySecondsAgo);
    static std::string stillLoadingNote(const std::string& reason, double startedSecondsAgo);
    static constexpr const char* kLoadedNote = "voice was already loaded (no prewarm needed)";
    static constexpr const char* kColdNote = "voice cold (no prewarm), loading it now";
    // A read of the pack ended: makes its missing ready-made clips (on the owner's queue) when
    // the engine is loaded, and unless `keepReady` restarts the idle unload ("natural voice: en
    // unloaded (idle 60s)" 60 s later on the main loop).
    void finishedReading(const Pack& pack, bool keepReady);
    // Blocks until the work posted to the owner's queue so far (clips, prewarms) has run.
    void waitForQueuedWork() const;
    // Loads ahead of a read ("natural voice: <language> loading ahead of a read (<reason>)"),
    // unless the engine is loaded or loading, a prewarm waits or a read goes on; once loaded, and
    // with no read going on, the idle unload starts (on the main loop). A failure is logged
    // ("... failed to load ahead of a read (<error>)"). Blocks.
    void prewarm(const Pack& pack, const std::string& reason);
    // When the natural voice is allowed and the pack installed: the prewarm on the owner's queue.
    // Returns at once.
    void prewarmIfInstalled(const Pack& pack, const std::string& reason);
    // When the natural voice is allowed, kept ready and installed: loads the engine and makes the
    // missing clips on the owner's queue. Returns at once. Main loop only.
    void keepReadyIfWanted(const Pack& pack);
    // Loads the engine so that a reply clip can be made; a failure is logged ("... failed to load
    // for a reply (<error>)"). Blocks.
    void loadForReply(const Pack& pack);
    // Makes the pack's missing ready-made clips with its loaded engine (never loads it; one
    // maker per pack at a time): `natural voice: "<text>" clip made for <language> (<s>s)` or
    // `natural voice: "<text>" clip not made (<error>)`. Blocks.
    void makeClips(const Pack& pack);

private:
    struct Loaded {
        Engine engine = Engine::pocket;
        std::shared_ptr<NaturalVoiceEngine> voice;
    };
    using Loading = std::shared_future<Loaded>;
    static Loaded load(const Pack& pack);
    std::shared_ptr<NaturalVoiceEngine> loaded(const std::string& language);
    // Loads the engine; a failure is logged "natural voice: <language> failed to load <purpose>
    // (<error>)" and answers false.
    bool loadLogging(const Pack& pack, const char* purpose);
    // After a load outside a read: what finishedReading does, on the main loop.
    void finishedLoadingOutsideARead(const Pack& pack);
    double now() const;
    // Runs `work` on `executor` unless this owner is gone by then.
    void later(foundation::Executor& executor, std::function<void()> work);

    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    foundation::Dispatcher& dispatcher_;
    std::shared_ptr<foundation::Executor> queue_;
    std::mutex mutex_;
    std::map<std::string, Loaded> managers_;
    std::map<std::string, Loading> loading_;
    std::map<std::string, foundation::TimerHandle> idleUnload_;
    std::set<std::string> makingClip_;
    std::map<std::string, Prewarm> prewarms_;
    std::set<std::string> reading_;
};

}  // namespace quendra
