#pragma once
// For tests: the services of a reading voice whose pack is only a flag and whose downloads are
// scripted, their work waiting on a held queue until the test runs it, on a manual main loop.
#include "Platform/Foundation/Executor.hpp"
#include "Platform/Foundation/ManualRunLoop.hpp"
#include "Sources/Quendra/ReadAloud/ReadingVoice.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <optional>
#include <stdexcept>

namespace quendra::testing {

// Work posted to it waits until the test runs it.
class HeldQueue final : public foundation::Executor {
public:
    void post(std::function<void()> work) override { work_.push_back(std::move(work)); }
    foundation::TimerHandle postAfter(double, std::function<void()> work) override {
        post(std::move(work));
        return {};
    }
    size_t waiting() const { return work_.size(); }
    void runNext() {
        auto work = std::move(work_.front());
        work_.pop_front();
        work();
    }

private:
    std::deque<std::function<void()>> work_;
};

// A manual main loop and clock, and a held queue per label.
class HeldDispatcher final : public foundation::Dispatcher {
public:
    foundation::Clock& clock() override { return clock_; }
    foundation::MainLoop& mainLoop() override { return loop_; }
    std::shared_ptr<foundation::Executor> makeSerialQueue(std::string label) override {
        auto& queue = queues_[label];
        if (!queue) queue = std::make_shared<HeldQueue>();
        return queue;
    }
    HeldQueue& queue(const std::string& label) { return *queues_.at(label); }
    foundation::ManualRunLoop& loop() { return loop_; }

private:
    foundation::ManualClock clock_;
    foundation::ManualRunLoop loop_{clock_};
    std::map<std::string, std::shared_ptr<HeldQueue>> queues_;
};

struct ScriptedReadingVoice {
    using Script = std::function<void(const std::function<void(double)>& progress)>;

    ReadingVoice::Services services(Settings& settings, appkit::Panels* panels = nullptr) {
        return {
            .dispatcher = dispatcher,
            .settings = settings,
            .voice = pocket,
            .stopReading = [this] { ++stops; },
            .isInstalled = [this](const NaturalVoice::Pack&) { return installed; },
            .download =
                [this](const NaturalVoice::Pack& pack, const std::function<void(double)>& progress) {
                    EXPECT_EQ(pack, readingPack);
                    const size_t call = downloads++;
                    if (call < scripts.size() && scripts[call]) scripts[call](progress);
                },
            .deletePack =
                [this](const NaturalVoice::Pack& pack) {
                    EXPECT_EQ(pack, readingPack);
                    if (deleteError) throw std::runtime_error(*deleteError);
                    installed = false;
                },
            .readingPack = [this](const Settings&) { return readingPack; },
            .addVoice =
                [this](const NaturalVoice::Pack&, const std::filesystem::path& file) {
                    voiceFiles.push_back(file);
                    if (file.extension() != ".bin") throw std::runtime_error("not a voice");
                    return file.stem().string();
                },
            .removeClips = [this](const NaturalVoice::Pack&) { ++clipRemovals; },
            .naturalVoiceAllowed = [this] { return allowed; },
            .keepReady = [] { return false; },
            .log = [this](const std::string& line) { lines.push_back(line); },
            .panels = panels,
        };
    }
    HeldQueue& downloadQueue() { return dispatcher.queue("Quendra.reading-voice"); }
    void settle() { dispatcher.loop().runPending(); }
    // Runs the main loop, the download queue's first piece of work, then the loop again.
    void runDownload() {
        settle();
        ASSERT_GE(downloadQueue().waiting(), 1u);
        downloadQueue().runNext();
        settle();
    }
    // The main loop and the download queue until neither has work left.
    void settleAll() {
        do {
            settle();
            while (downloadQueue().waiting() > 0) downloadQueue().runNext();
            settle();
        } while (downloadQueue().waiting() > 0);
    }

    HeldDispatcher dispatcher;
    NaturalVoice pocket{dispatcher};
    NaturalVoice::Pack readingPack = NaturalVoice::english();
    bool installed = false, allowed = true;
    std::vector<std::filesystem::path> voiceFiles;
    std::optional<std::string> deleteError;
    size_t downloads = 0;
    int stops = 0, clipRemovals = 0;
    std::vector<Script> scripts;
    std::vector<std::string> lines;
};

}  // namespace quendra::testing
