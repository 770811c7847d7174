/*
 * Holds the state behind the previous-version sheet and drives its flow: check() asks for the
 * list, apply() picks the sheet, and install() or download() starts an attempt. Slow work runs on
 * a worker queue, and its results are posted back to the main loop, the only place where the
 * model's fields change. A set stage_ means an attempt is running, and most actions do nothing
 * until it clears. After a successful in-place install the model asks the application to quit,
 * since the helper waits for this process to end.
 */
#include "Sources/Quendra/Updates/PreviousVersionModel.hpp"

#include "Platform/AppKit/Application.hpp"
#include "Platform/AppKit/Workspace.hpp"
#include "Platform/Foundation/RunLoop.hpp"
#include "Platform/Network/HTTPSession.hpp"
#include "Sources/Quendra/Help/SupportPages.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Updates/PreviousVersionInstaller.hpp"
#include "Sources/Quendra/Updates/RollbackLog.hpp"
#include "Sources/Quendra/Basics/PageOpening.hpp"

#include <cstdlib>

namespace quendra {

std::string PreviousVersionModel::rawValue(Sheet sheet) {
    switch (sheet) {
    case Sheet::confirm: return "confirm";
    case Sheet::noneEligible: return "noneEligible";
    case Sheet::offline: return "offline";
    case Sheet::fallback: return "fallback";
    }
    return {};
}

// The three network services share one session, which lives as long as any of them. The workspace
// and the application are captured by reference and have to outlive the services.
PreviousVersionModel::Services PreviousVersionModel::standardServices(appkit::Workspace& workspace,
                                                                      appkit::Application& application) {
    auto session = std::make_shared<network::HTTPSession>();
    Services services;
    services.currentRunning = [] { return Running::current(); };
    services.fetch = [session](const Running& running) {
        return PreviousVersion::fetch(*session, UserDefaultsStore::standard(), running);
    };
    services.canReplaceInPlace = [] { return PreviousVersionInstaller::canReplaceInPlace(); };
    services.installInPlace = [session](const PreviousVersion::Item& item, const Running& running, const StageHandler& progress) {
        PreviousVersionInstaller::installInPlace(item, running, PreviousVersionInstaller::standardEnvironment(*session, progress));
    };
    services.saveToDownloads = [session](const PreviousVersion::Item& item, const Running& running, const StageHandler& progress) {
        return PreviousVersionInstaller::saveToDownloads(item, running,
                                                         PreviousVersionInstaller::standardEnvironment(*session, progress));
    };
    services.openSupportPage = [&workspace] { PageOpening::open(workspace, GetHelp::supportPageURL().absoluteString()); };
    // The file manager shows the folder that holds the saved archive.
    services.reveal = [&workspace](const std::filesystem::path& file) { workspace.open(file.parent_path().string()); };
    services.requestTermination = [&application] { application.terminate(); };
    services.exitProcess = [] { std::exit(0); };
    // A serial queue, so a list request and an attempt never run at the same time.
    services.worker = std::make_shared<foundation::SerialQueue>("rollback");
    services.main = &foundation::RunLoop::main();
    return services;
}

PreviousVersionModel::PreviousVersionModel(Services services)
    : services_(std::move(services)), running_(services_.currentRunning()) {}

// Work still waiting on the main loop then finds the flag expired or false and is dropped before
// it can touch the destroyed model.
PreviousVersionModel::~PreviousVersionModel() { *alive_ = false; }

foundation::Subscription PreviousVersionModel::onChange(std::function<void()> observer) {
    return observers_.subscribe(std::move(observer), foundation::Delivery::immediate);
}

void PreviousVersionModel::changed() { observers_.notify(); }

namespace {

// Posts `work` to the main loop from any thread; it runs only while the model still lives (the
// model, and its flag, are only ever destroyed on the main loop).
void postWhileAlive(foundation::MainLoop* main, const std::weak_ptr<bool>& alive, std::function<void()> work) {
    main->post([alive, work = std::move(work)] {
        if (auto flag = alive.lock(); flag && *flag) work();
    });
}

}  // namespace


// Like postWhileAlive but after a delay; if the model is gone by then, the work is skipped.
void PreviousVersionModel::onMainAfter(double seconds, std::function<void()> work) {
    std::weak_ptr<bool> alive = alive_;
    services_.main->postAfter(seconds, [alive, work = std::move(work)] {
        if (auto flag = alive.lock(); flag && *flag) work();
    });
}

PreviousVersionModel::StageHandler PreviousVersionModel::stageHandler() {
    // Each report comes back on the main loop by itself, so reports may arrive late: `update`
    // only moves forward.
    return [this, main = services_.main, alive = std::weak_ptr<bool>(alive_)](const PreviousVersion::Stage& stage) {
        postWhileAlive(main, alive, [this, stage] { update(stage); });
    };
}

// Falls back to the first offered version, the newest, when nothing is selected or the selection
// isn't in the list. It gives nothing only when no versions are held.
std::optional<PreviousVersion::Item> PreviousVersionModel::selectedItem() const {
    for (const auto& item : versions_)
        if (selected_ && item.version == *selected_) return item;
    if (versions_.empty()) return std::nullopt;
    return versions_.front();
}

std::optional<PreviousVersion::Line> PreviousVersionModel::line() const {
    if (!stage_) return std::nullopt;
    auto item = selectedItem();
    return PreviousVersion::line(*stage_, inPlaceFlow_, item ? item->version : "");
}

// Does nothing while a check or an attempt is under way, so repeated presses send one request. The
// running copy is read anew here, and the worker gets its own copies of it and of `fetch`, so it
// never reads the model's fields.
void PreviousVersionModel::check() {
    if (checking_ || stage_) return;
    checking_ = true;
    running_ = services_.currentRunning();
    rollbackLog("Install Previous Version pressed on " + running_.version + " (build " + running_.build + ")");
    changed();
    services_.worker->post([this, running = running_, fetch = services_.fetch, main = services_.main,
                            alive = std::weak_ptr<bool>(alive_)] {
        auto outcome = fetch(running);
        postWhileAlive(main, alive, [this, outcome] {
            checking_ = false;
            apply(outcome);
        });
    });
}

// Clears what an earlier attempt left before choosing the sheet, so an old failure or saved path
// doesn't show up in the new one.
void PreviousVersionModel::apply(const PreviousVersion::Outcome& outcome) {
    failure_.reset();
    stage_.reset();
    saved_.reset();
    if (std::holds_alternative<PreviousVersion::NoneEligible>(outcome)) {
        sheet_ = Sheet::noneEligible;
    } else if (std::holds_alternative<PreviousVersion::Offline>(outcome)) {
        sheet_ = Sheet::offline;
    } else {
        versions_ = std::get<PreviousVersion::Versions>(outcome).items;
        // Safe to take the first item, since an outcome with versions is never empty.
        selected_ = versions_.front().version;
        if (services_.canReplaceInPlace()) {
            sheet_ = Sheet::confirm;
        } else {
            rollbackLog(running_.installFolder.string() + " can't be replaced without an admin password; "
                                                          "offering the download instead");
            sheet_ = Sheet::fallback;
        }
    }
    changed();
}

// Runs `attempt` on the worker and then `succeeded` or fail() on the main loop. Callers make sure
// that no stage is set. Setting it here, before the work is queued, is what turns away a second
// press during the wait for the worker.
void PreviousVersionModel::startAttempt(const PreviousVersion::Item& item, bool inPlace,
                                        std::function<void(const StageHandler&)> attempt,
                                        std::function<void()> succeeded) {
    failure_.reset();
    inPlaceFlow_ = inPlace;
    stage_ = PreviousVersion::Downloading{0, item.length};
    changed();
    services_.worker->post([this, attempt = std::move(attempt), succeeded = std::move(succeeded),
                            handler = stageHandler(), main = services_.main, alive = std::weak_ptr<bool>(alive_)] {
        std::optional<std::string> failed;
        try {
            attempt(handler);
        } catch (const std::exception& error) {
            // A failure of any standard exception type becomes text on the worker, so no exception
            // leaves the queue's task and only a string crosses to the main loop.
            failed = PreviousVersion::nothingChanged(error);
        }
        postWhileAlive(main, alive, [this, failed, succeeded] { failed ? fail(*failed) : succeeded(); });
    });
}

// The in-place flow. The service returns once the helper is running and the skip is recorded, so
// what is left after success is to quit.
void PreviousVersionModel::install() {
    auto item = selectedItem();
    if (!item || stage_) return;
    rollbackLog("chose " + item->version);
    startAttempt(
        *item, true,
        [item = *item, running = running_, install = services_.installInPlace](const StageHandler& handler) {
            install(item, running, handler);
        },
        [this, version = item->version] {
            // The stage stays set through the restart, which keeps the sheet open and blocks
            // another choice until the process ends.
            stage_ = PreviousVersion::Restarting{};
            changed();
            onMainAfter(1.5, [this, version] {
                rollbackLog("quitting so " + version + " can open");
                quitForHelper();
            });
        });
}

// Saves the archive instead of installing it. A version that isn't among the offered ones is
// ignored, before anything is logged or changed.
void PreviousVersionModel::download(const std::string& version) {
    if (stage_) return;
    std::optional<PreviousVersion::Item> item;
    for (const auto& offered : versions_)
        if (offered.version == version) item = offered;
    if (!item) return;
    selected_ = version;
    rollbackLog("chose " + version + " (download to Downloads)");
    // Carries the path from the worker to the main loop. It needs no lock, because the success
    // step is posted only after the attempt has written it.
    auto saved = std::make_shared<std::filesystem::path>();
    startAttempt(
        *item, false,
        [item = *item, running = running_, save = services_.saveToDownloads, saved](const StageHandler& handler) {
            *saved = save(item, running, handler);
        },
        [this, saved] {
            saved_ = *saved;
            stage_.reset();
            changed();
        });
}

// Drops reports that arrive after the attempt has ended, when the stage is already cleared. Once
// past the download, a report of a lower rank is dropped too, so a late Downloading can't replace
// Installing; one of equal rank still gets through.
void PreviousVersionModel::update(const PreviousVersion::Stage& stage) {
    if (!stage_ || failure_) return;
    if (!std::holds_alternative<PreviousVersion::Downloading>(*stage_) && PreviousVersion::rank(stage) < PreviousVersion::rank(*stage_))
        return;
    stage_ = stage;
    changed();
}

// Clearing the stage frees the sheet for another try. The sheet stays open and shows the text
// until a new choice or attempt clears it.
void PreviousVersionModel::fail(const std::string& text) {
    rollbackLog("stopped: " + text);
    stage_.reset();
    failure_ = text;
    changed();
}

// Ignored during an attempt. Otherwise the sheet's name is logged before it is cleared, as it
// would be lost afterwards.
void PreviousVersionModel::sheetClosed() {
    if (stage_) return;
    rollbackLog("sheet closed (" + (sheet_ ? rawValue(*sheet_) : std::string("none")) + ")");
    sheet_.reset();
    changed();
}

void PreviousVersionModel::setSheet(std::optional<Sheet> sheet) {
    if (!sheet && stage_) return;  // a running attempt keeps its sheet
    sheet_ = sheet;
    changed();
}

// A new choice also removes the last failure text. The version isn't looked up here;
// selectedItem() falls back to the first one if it isn't offered.
void PreviousVersionModel::pick(const std::string& version) {
    if (stage_) return;
    selected_ = version;
    failure_.reset();
    changed();
}

void PreviousVersionModel::contactSupport() {
    rollbackLog("Contact Support");
    services_.openSupportPage();
    sheet_.reset();
    changed();
}

// Does nothing until a download has succeeded, as only that sets the path.
void PreviousVersionModel::revealSaved() {
    if (saved_) services_.reveal(*saved_);
}

// Closes the sheet first, then quits in two steps: a normal termination after 0.3 s and a hard
// exit 2 s after that. With the 1.5 s wait in install(), the process is gone about 3.8 s after
// success at the latest, if the main loop keeps running.
void PreviousVersionModel::quitForHelper() {
    sheet_.reset();
    changed();
    // These steps outlive the model: quitting may take the section, and the model, down first.
    auto* main = services_.main;
    // Captures copies of the two callbacks and the loop's pointer, never `this`, so it needs no
    // check that the model is alive.
    main->postAfter(0.3, [main, terminate = services_.requestTermination, exit = services_.exitProcess] {
        terminate();
        // Reached only if terminate() returns. When quitting is held up, this exit still ends the
        // process the helper is waiting for.
        main->postAfter(2, [exit] {
            rollbackLog("still running 2 s after quit; exiting so the helper can swap");
            exit();
        });
    });
}

}  // namespace quendra
