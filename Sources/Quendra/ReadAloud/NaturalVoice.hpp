#pragma once
// The natural voice's packs and loaded engines. A pack (one language, one voice, one engine of
// the speech package's synthesizer factory) lives under the packs root (QUENDRA_POCKET_DIR, else
// the synthesis cache folder) in its Models folder, as its engine's store keeps it
// (VoicePack.hpp). English reads with the Pocket pack where it is installed, else with Kokoro.
// The owner makes an installed pack's engine through the factory once (concurrent callers share
// one load), is told when reads start and end, loads ahead of a read (prewarm), makes the missing
// ready-made reply clips after a read, and drops an engine 60 s after the last read ended (a
// main-loop timer) unless the voice is kept ready. Its tables sit behind one mutex, so any thread
// may call it; the operations that load block their caller and belong off the main loop. Lines go
// to the application log.
#include "Platform/Foundation/TimerHandle.hpp"
#include "Sources/Quendra/ReadAloud/VoicePack.hpp"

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
#include <string>
#include <vector>

namespace foundation {
class Dispatcher;
class Executor;
}  // namespace foundation
namespace velomir {
class SpeechSynthesizer;
}
namespace quendra {

struct ModelSources;
class Settings;

class NaturalVoice {
public:
    using Pack = VoicePack;

    // A load started ahead of a read and not yet taken by one (times on the owner's clock).
    struct Prewarm {
        std::string reason;
        double started = 0;
        std::optional<double> ready;  // when the engine finished loading
    };

    // The packs of each language, the one preferred first: "en" read by Pocket's pack, else by
    // Kokoro's.
    static const std::map<std::string, std::vector<Pack>>& packs();
    // English's preferred pack.
    static const Pack& english();
    // The pack that reads `language`: the first of its packs that is installed, the preferred one
    // when a mirror of the product's model sets is given (QUENDRA_MODELS), else the last, to be
    // downloaded; a pack whose engine takes voice files reads in the voice the settings name
    // (naturalVoiceName) when that voice's file is installed. Nothing for a language without a
    // natural voice.
    static std::optional<Pack> readingPack(const std::string& language, const Settings& settings);
    // "Pocket" or "Kokoro", as the read's log lines name the engine.
    static std::string engineName(const Pack& pack);

    // QUENDRA_POCKET_DIR when set and not empty, else the synthesis cache folder (created).
    static std::filesystem::path packsFolder();
    static std::filesystem::path folder(const Pack& pack, const std::filesystem::path& root);
    // As its engine's store says; false when that cannot be told.
    static bool isInstalled(const Pack& pack);
    // The bytes of the pack's folder under the packs root.
    static std::int64_t locatePack(const Pack& pack);
    // Fetches the pack's files when not installed, as its engine's store does; `progress` gets
    // fractions 0...1, and 1 once installed. Blocks.
    static void download(const Pack& pack, const std::function<void(double)>& progress = {});
    static void download(const Pack& pack, const std::function<void(double)>& progress, const ModelSources& sources);
    // The pack's folder removed as its engine's store does (a missing folder is no error).
    static void deletePack(const Pack& pack);
    // Whether the pack's engine takes voices given as files.
    static bool takesVoiceFiles(const Pack& pack);
    // Whether `voice` is the voice the pack's engine reads the pack's language in when the settings
    // name none.
    static bool isDefaultVoice(const Pack& pack, const std::string& voice);
    // Takes a voice file into the pack's set and returns its name (the store's errors).
    static std::string addVoiceFile(const Pack& pack, const std::filesystem::path& file);

    // False only when QUENDRA_POCKET_VOICE is "0".
    static bool isAllowed();
    // QUENDRA_KEEP_VOICE_READY "1" or "0", else the keepVoiceReady setting. Main loop only.
    static bool keepReadyOverride();

    static constexpr int kIdleUnloadSeconds = 60;

    // Times with the dispatcher's clock; the idle unload is a timer of its main loop, clip making
    // and keep-ready loads run on a serial queue of its own.
    explicit NaturalVoice(foundation::Dispatcher& dispatcher);
    ~NaturalVoice();
    NaturalVoice(const NaturalVoice&) = delete;
    NaturalVoice& operator=(const NaturalVoice&) = delete;
    // The process's owner, on the system dispatcher; never destroyed.
    static NaturalVoice& shared();

    // The loaded engine of the pack, or the one load in flight, or a new load through the
    // synthesizer factory, in the pack's voice ("natural voice: <language> loaded in <s>s (<the
    // store's note>)"); an engine of the language's other pack is dropped first. A load ahead of
    // a read has the engine speak a word before it counts as loaded, unless a read of the
    // language has started by then (the read's own first words pay what that word would). A
    // pack not installed is modelNotFound "natural voice <language> not downloaded". Blocks.
    std::shared_ptr<velomir::SpeechSynthesizer> manager(const Pack& pack, bool aheadOfARead = false);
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
        Pack pack;
        std::shared_ptr<velomir::SpeechSynthesizer> voice;
    };
    using Loading = std::shared_future<Loaded>;
    Loaded load(const Pack& pack, bool aheadOfARead);
    std::shared_ptr<velomir::SpeechSynthesizer> loaded(const std::string& language);
    // Loads the engine; a failure is logged "natural voice: <language> failed to load <purpose>
    // (<error>)" and answers false.
    bool loadLogging(const Pack& pack, const char* purpose, bool aheadOfARead);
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
