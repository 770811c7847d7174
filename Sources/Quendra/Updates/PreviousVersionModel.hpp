#pragma once
// The state behind the "Previous version" section and its sheet: asks the service which
// releases the running copy may go back to, picks the sheet, runs the install in place or the
// save to Downloads, follows the installer's stages forward only, shows a failure or the saved
// file, and finally quits so the rollback helper can swap the folders. Main loop only; the
// blocking work runs on the worker it is given and comes back through the main loop.
#include "Platform/Foundation/Observers.hpp"
#include "Sources/Quendra/Updates/PreviousVersion.hpp"
#include "Sources/Quendra/Updates/ProgressLine.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class Executor;
class MainLoop;
}  // namespace foundation

namespace appkit {
class Application;
class Workspace;
}  // namespace appkit

namespace quendra {

class PreviousVersionModel {
public:
    enum class Sheet { confirm, noneEligible, offline, fallback };
    static std::string rawValue(Sheet sheet);

    using StageHandler = std::function<void(const PreviousVersion::Stage&)>;
    using Running = PreviousVersionInstaller::Running;
    // What the model uses; `standard` wires the real ones.
    struct Services {
        std::function<Running()> currentRunning;
        std::function<PreviousVersion::Outcome(const Running&)> fetch;  // blocking
        std::function<bool()> canReplaceInPlace;
        std::function<void(const PreviousVersion::Item&, const Running&, const StageHandler&)> installInPlace;  // blocking
        std::function<std::filesystem::path(const PreviousVersion::Item&, const Running&, const StageHandler&)>
            saveToDownloads;  // blocking
        std::function<void()> openSupportPage;
        std::function<void(const std::filesystem::path&)> reveal;
        std::function<void()> requestTermination;
        std::function<void()> exitProcess;
        std::shared_ptr<foundation::Executor> worker;
        foundation::MainLoop* main = nullptr;
    };
    // The real services: the service over HTTP, the installer, the support page and the file
    // manager through `workspace`, quitting through `application`.
    static Services standardServices(appkit::Workspace& workspace, appkit::Application& application);

    explicit PreviousVersionModel(Services services);
    ~PreviousVersionModel();
    PreviousVersionModel(const PreviousVersionModel&) = delete;
    PreviousVersionModel& operator=(const PreviousVersionModel&) = delete;

    bool checking() const { return checking_; }
    const std::optional<Sheet>& sheet() const { return sheet_; }
    const std::vector<PreviousVersion::Item>& versions() const { return versions_; }
    const std::optional<std::string>& selected() const { return selected_; }
    const std::optional<PreviousVersion::Stage>& stage() const { return stage_; }
    bool inPlaceFlow() const { return inPlaceFlow_; }
    const std::optional<std::string>& failure() const { return failure_; }
    const std::optional<std::filesystem::path>& saved() const { return saved_; }
    const Running& running() const { return running_; }
    bool busy() const { return stage_.has_value(); }

    // The offered release named by `selected`, else the first; none when nothing is offered.
    std::optional<PreviousVersion::Item> selectedItem() const;
    // The progress line of the running stage; none while nothing runs.
    std::optional<PreviousVersion::Line> line() const;

    // Announced (immediately) after every change.
    [[nodiscard]] foundation::Subscription onChange(std::function<void()> observer);

    void check();
    void install();
    void download(const std::string& version);
    void contactSupport();
    void revealSaved();
    void sheetClosed();
    // A row picked in the sheet: ignored while busy.
    void pick(const std::string& version);
    // The sheet dismissed by the system, or "Try Again" closing it first.
    void setSheet(std::optional<Sheet> sheet);

private:
    void apply(const PreviousVersion::Outcome& outcome);
    // Sets the first stage, runs `attempt` on the worker, then fails or calls `succeeded` on the
    // main loop.
    void startAttempt(const PreviousVersion::Item& item, bool inPlace, std::function<void(const StageHandler&)> attempt,
                      std::function<void()> succeeded);
    void update(const PreviousVersion::Stage& stage);
    void fail(const std::string& text);
    void quitForHelper();
    void changed();
    // Runs `work` on the main loop after `seconds` while the model lives.
    void onMainAfter(double seconds, std::function<void()> work);
    StageHandler stageHandler();

    Services services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    foundation::ObserverList<> observers_;
    bool checking_ = false;
    std::optional<Sheet> sheet_;
    std::vector<PreviousVersion::Item> versions_;
    std::optional<std::string> selected_;
    std::optional<PreviousVersion::Stage> stage_;
    bool inPlaceFlow_ = true;
    std::optional<std::string> failure_;
    std::optional<std::filesystem::path> saved_;
    Running running_;
};

}  // namespace quendra
