#include "Platform/ATSPI/GLibWorker.hpp"

#include <glib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace accessibility {

namespace {

// One piece of work and whether it ended, shared by the caller and the thread.
struct Handover {
    std::function<void()> work;
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
};

gboolean runHandover(gpointer data) {
    auto& handover = **static_cast<std::shared_ptr<Handover>*>(data);
    handover.work();
    {
        std::lock_guard guard(handover.lock);
        handover.done = true;
    }
    handover.ended.notify_all();
    return G_SOURCE_REMOVE;
}

void dropHandover(gpointer data) { delete static_cast<std::shared_ptr<Handover>*>(data); }

}  // namespace

struct GLibWorker::Loop {
    GMainContext* context = g_main_context_new();
    GMainLoop* loop = g_main_loop_new(context, FALSE);
    std::thread thread;

    ~Loop() {
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }

    void post(std::shared_ptr<Handover> handover) {
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, runHandover, new std::shared_ptr<Handover>(std::move(handover)), dropHandover);
        g_source_attach(source, context);
        g_source_unref(source);
    }
};

GLibWorker::GLibWorker(std::function<void()> setUp, std::function<void()> tearDown) : loop_(std::make_unique<Loop>()) {
    Loop& loop = *loop_;
    loop.thread = std::thread([&loop, setUp = std::move(setUp), tearDown = std::move(tearDown)] {
        g_main_context_push_thread_default(loop.context);
        setUp();
        g_main_loop_run(loop.loop);
        tearDown();
        g_main_context_pop_thread_default(loop.context);
    });
}

GLibWorker::~GLibWorker() {
    auto quit = std::make_shared<Handover>();
    quit->work = [loop = loop_->loop] { g_main_loop_quit(loop); };
    loop_->post(std::move(quit));
    loop_->thread.join();
}

bool GLibWorker::perform(std::function<void()> work, double seconds) {
    auto handover = std::make_shared<Handover>();
    handover->work = std::move(work);
    loop_->post(handover);
    std::unique_lock guard(handover->lock);
    return handover->ended.wait_for(guard, std::chrono::duration<double>(seconds), [&] { return handover->done; });
}

}  // namespace accessibility
